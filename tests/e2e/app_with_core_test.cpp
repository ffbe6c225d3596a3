// The UI application's phones service over the real native core and a
// simulated phone on an isolated adb server: the service opens the phone's
// mirror by itself, and the screens rebuild only for what they show.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QDir>
#include <QProcess>
#include <QWidget>
#include <cmath>
#include <iostream>
#include <optional>

#include "app/services/phones_service.h"
#include "app/services/recordings_library.h"
#include "contract/events.h"
#include "core/plugin/zelvo_core_plugin.h"
#include "engine/plugin_registrar.h"
#include "tests/app/app_test_support.h"
#include "tests/core/session/session_test_window.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"
#include "tests/support/private_home.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using app::test::rotate;
using app::test::waitFor;

class AppWithCoreTest : public testing::Test {
  protected:
    void SetUp() override {
        registrar = std::make_unique<engine::PluginRegistrar>(hub.nativeSide(), &mainWindow);
        PluginSetup setup;
        setup.makeWindow = [](PhoneWindowHost&) {
            return std::make_unique<test::SessionTestWindow>();
        };
        registrar->addPlugin(std::make_unique<ZelvoCorePlugin>(*registrar, std::move(setup)));
        core = std::make_unique<app::ZelvoCore>(hub.uiSide());
        settings.load(home.filePath("ajustes.json"));
    }

    void TearDown() override {
        core.reset();
        registrar.reset();  // the core ends as at program exit
    }

    // The core's folders and instance socket, and the app's settings, are
    // private; set before anything below starts.
    test::PrivateHome home;
    test::IsolatedAdbServer adb;
    QWidget mainWindow;
    engine::MessengerHub hub;
    std::unique_ptr<engine::PluginRegistrar> registrar;
    std::unique_ptr<app::ZelvoCore> core;
    app::Settings settings;
};

TEST_F(AppWithCoreTest, AnOpenMirrorRebuildsTheScreensOnlyForWhatTheyShow) {
    test::PhoneSim::Options small;
    small.screen = "360x800";
    test::PhoneSim phone(adb, small);
    ASSERT_TRUE(phone.start());

    // Connected before the service's own intake, so it sees each frame-rate
    // event of this phone before the service handles it.
    bool inReadout = false;
    int readouts = 0;
    int shownChanges = 0;  // of the whole frames per second the screens show
    std::optional<long> shown;
    bool watching = false;
    QObject::connect(
        core.get(), &app::ZelvoCore::eventArrived, [&](const engine::EncodableValue& e) {
            const auto event = contract::eventFromValue(e);
            const auto* readout = event ? std::get_if<contract::ReadoutEvent>(&*event) : nullptr;
            inReadout = watching && readout != nullptr && readout->serial == phone.serial() &&
                        readout->readout == contract::Readout::frameRate;
            if (!inReadout)
                return;
            ++readouts;
            if (std::lround(readout->value) != shown) {
                shown = std::lround(readout->value);
                ++shownChanges;
            }
        });
    app::PhonesService phones(settings, *core);
    QObject::connect(core.get(), &app::ZelvoCore::eventArrived, [&] { inReadout = false; });
    app::PhonePtr mirrored;
    ASSERT_TRUE(waitFor(
        [&] {
            mirrored = phones.find(QString::fromStdString(phone.serial()));
            return mirrored && mirrored->session == contract::SessionState::connected &&
                   mirrored->fps.has_value();
        },
        30s));

    int rebuilds = 0;
    int readoutRebuilds = 0;
    QObject::connect(&phones, &app::PhonesService::changed, [&] {
        ++rebuilds;
        readoutRebuilds += inReadout ? 1 : 0;
    });
    shown = std::lround(*mirrored->fps);
    watching = true;
    constexpr auto kWatch = 10s;
    rotate(kWatch);
    std::cout << "over " << kWatch.count() << " s: " << rebuilds << " rebuilds, " << readoutRebuilds
              << " of them for " << readouts << " frame-rate events, " << shownChanges
              << " changes of the shown rate\n";
    EXPECT_GE(readouts, 5);  // the mirror ran all along
    EXPECT_LE(readoutRebuilds, shownChanges);
}

// The recordings library reads a recording made by the ffmpeg program through
// the real core: its length, its video size and a thumbnail whose colours
// arrive in the right byte order.
TEST_F(AppWithCoreTest, TheRecordingsLibraryReadsARealRecordingThroughTheCore) {
    const QString folder = home.filePath("grabaciones");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/Azul.mkv";
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg",
                 {"-v", "error", "-f", "lavfi", "-i", "color=c=0x2080F0:size=360x800:rate=30", "-t",
                  "2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", path});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0)
        << ffmpeg.readAllStandardError().toStdString();

    app::RecordingsLibrary library(*core);
    library.setFolder(folder);
    library.load();
    ASSERT_TRUE(waitFor([&] { return !library.loading(); }));
    ASSERT_EQ(library.recordings().size(), 1u);
    const app::Recording& g = library.recordings()[0];
    EXPECT_EQ(g.name(), "Azul");
    EXPECT_EQ(g.duration(), "00:02");
    EXPECT_EQ(g.width, 360);
    EXPECT_EQ(g.height, 800);
    EXPECT_TRUE(g.detail().startsWith("360p · ")) << g.detail().toStdString();
    ASSERT_EQ(g.thumbnail.size(), QSize(162, 360));
    const QColor middle = g.thumbnail.pixelColor(81, 180);
    EXPECT_NEAR(middle.red(), 0x20, 12);
    EXPECT_NEAR(middle.green(), 0x80, 12);
    EXPECT_NEAR(middle.blue(), 0xF0, 12);
}

}  // namespace
}  // namespace zelvo
