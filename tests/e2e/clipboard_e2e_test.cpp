// The shared clipboard end to end: the app's phones service over the real
// native core with real phone windows, a simulated phone behind an isolated
// adb server, and another program on the X display (zelvo-clipboard-peer)
// that copies and reads as any desktop program would.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QDir>
#include <QJsonObject>
#include <QWidget>
#include <atomic>
#include <iostream>
#include <random>
#include <thread>

#include "app/services/phones_service.h"
#include "core/plugin/zelvo_core_plugin.h"
#include "core/window/phone_session_window.h"
#include "engine/plugin_registrar.h"
#include "tests/app/app_test_support.h"
#include "tests/support/clipboard_peer.h"
#include "tests/support/gui_stall_meter.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"
#include "tests/support/private_home.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using app::test::rotate;
using app::test::waitFor;
using test::GuiStallMeter;

class ClipboardEndToEnd : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(peer.started());
        ASSERT_TRUE(peer.set(QStringLiteral("antes de empezar")));
        registrar = std::make_unique<engine::PluginRegistrar>(hub.nativeSide(), &mainWindow);
        PluginSetup setup;
        setup.makeWindow = phoneWindowFactory();
        registrar->addPlugin(std::make_unique<ZelvoCorePlugin>(*registrar, std::move(setup)));
        core = std::make_unique<app::ZelvoCore>(hub.uiSide());
        settings.load(home.filePath("ajustes.json"));

        test::PhoneSim::Options small;
        small.screen = "360x800";
        phone = std::make_unique<test::PhoneSim>(adb, small);
        ASSERT_TRUE(phone->start());
        phones = std::make_unique<app::PhonesService>(settings, *core);
        // The service opens a phone it sees for the first time by itself.
        ASSERT_TRUE(waitFor(
            [&] {
                mirrored = phones->find(QString::fromStdString(phone->serial()));
                return mirrored && mirrored->session == contract::SessionState::connected;
            },
            30s));
    }

    void TearDown() override {
        phones.reset();
        core.reset();
        registrar.reset();
        phone.reset();
    }

    QString phoneClipboard() { return phone->state()["clipboard"].toString(); }
    // The texts the phone was given by clipboard sync (paste flag off), in order.
    QStringList syncedToPhone() {
        QStringList texts;
        for (const auto& value : phone->events()) {
            const QJsonObject e = value.toObject();
            if (e["msg"] == "set_clipboard" && !e["paste"].toBool())
                texts << e["text"].toString();
        }
        return texts;
    }
    bool phoneCopies(const QString& text) { return phone->command("copy", {{"text", text}}); }

    // The core's folders and instance socket, and the app's settings, are
    // private; set before anything below starts.
    test::PrivateHome home;
    test::ClipboardPeer peer;
    test::IsolatedAdbServer adb;
    QWidget mainWindow;
    engine::MessengerHub hub;
    std::unique_ptr<engine::PluginRegistrar> registrar;
    std::unique_ptr<app::ZelvoCore> core;
    app::Settings settings;
    std::unique_ptr<test::PhoneSim> phone;
    std::unique_ptr<app::PhonesService> phones;
    app::PhonePtr mirrored;
};

TEST_F(ClipboardEndToEnd, CopiesCrossBothWaysAndLandInTheHistory) {
    const QString link = QStringLiteral("https://example.org/desde-el-pc");
    ASSERT_TRUE(peer.set(link));
    ASSERT_TRUE(waitFor([&] { return phoneClipboard() == link; }));
    ASSERT_TRUE(waitFor([&] { return !phones->entries().isEmpty(); }));
    const app::ClipboardEntry fromPc = phones->entries().front();
    EXPECT_EQ(fromPc.text, link);
    EXPECT_TRUE(fromPc.fromPc);
    EXPECT_EQ(fromPc.phone, mirrored->title());
    EXPECT_TRUE(fromPc.link());
    EXPECT_LE(fromPc.time.secsTo(QDateTime::currentDateTime()), 5);

    // The phone telling back what the PC just sent changes nothing.
    ASSERT_TRUE(phoneCopies(link));
    rotate(700ms);
    EXPECT_TRUE(peer.changes().isEmpty());
    EXPECT_EQ(phones->entries().size(), 1);

    ASSERT_TRUE(phoneCopies(QStringLiteral("desde el teléfono\nsegunda línea")));
    ASSERT_TRUE(peer.waitForChanges(1));
    EXPECT_EQ(peer.get(), QStringLiteral("desde el teléfono\nsegunda línea"));
    ASSERT_TRUE(waitFor([&] { return phones->entries().size() == 2; }));
    const app::ClipboardEntry fromPhone = phones->entries().front();
    EXPECT_FALSE(fromPhone.fromPc);
    EXPECT_EQ(fromPhone.phone, mirrored->title());
    EXPECT_FALSE(fromPhone.link());

    EXPECT_EQ(syncedToPhone(), QStringList{link}) << "the phone's copy is not sent back";

    // Off: neither way, at once.
    app::OptionsChange off;
    off.clipboard = false;
    phones->options(off);
    rotate(300ms);  // the options reach the session
    ASSERT_TRUE(peer.set(QStringLiteral("con la sincronización apagada")));
    ASSERT_TRUE(phoneCopies(QStringLiteral("tampoco")));
    rotate(700ms);
    EXPECT_EQ(syncedToPhone(), QStringList{link});
    EXPECT_EQ(peer.get(), QStringLiteral("con la sincronización apagada"));
    EXPECT_EQ(peer.changes().size(), 1);
}

// Copies on both sides at random moments for a minute: each PC copy reaches
// the phone exactly once, each phone copy is written to the PC clipboard
// exactly once, and the phone sending back a PC text writes nothing.
TEST_F(ClipboardEndToEnd, AMinuteOfMixedCopiesMakesNoEchoes) {
    const unsigned seed = std::random_device{}();
    std::cout << "seed " << seed << "\n";
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pause(20, 900);
    std::uniform_int_distribution<int> action(0, 9);
    QStringList pcCopies, phoneCopiesMade;
    int echoes = 0;
    const QDeadlineTimer end(60s);
    for (int n = 0; !end.hasExpired(); ++n) {
        const int a = action(random);
        if (a < 4) {
            const QString text = QStringLiteral("pc %1 · ñandú").arg(n);
            ASSERT_TRUE(peer.set(text));
            pcCopies << text;
            // The next copy waits until this one has arrived: two copies
            // within the same few milliseconds on both sides would race for
            // the clipboard, which is not what this counts.
            ASSERT_TRUE(waitFor([&] { return phoneClipboard() == text; })) << n;
        } else if (a < 8 || pcCopies.isEmpty()) {
            const QString text = QStringLiteral("teléfono %1\nlínea 2").arg(n);
            ASSERT_TRUE(phoneCopies(text));
            phoneCopiesMade << text;
            ASSERT_TRUE(peer.waitForChanges(phoneCopiesMade.size())) << n;
        } else {
            // The phone announces the text the PC gave it.
            ASSERT_TRUE(phoneCopies(phoneClipboard()));
            ++echoes;
        }
        rotate(std::chrono::milliseconds(pause(random)));
    }
    rotate(1s);
    std::cout << pcCopies.size() << " PC copies, " << phoneCopiesMade.size() << " phone copies, "
              << echoes << " echoes from the phone\n";
    EXPECT_EQ(syncedToPhone(), pcCopies);
    EXPECT_EQ(peer.changes(), phoneCopiesMade);
    EXPECT_GE(pcCopies.size(), 10);
    EXPECT_GE(phoneCopiesMade.size(), 10);
}

// A phone announcing 1000 copies a second, a 256 KiB text and a text with a
// NUL: nothing stalls the GUI thread for 50 ms, the newest copy ends on the
// PC, and the history keeps its 50.
TEST_F(ClipboardEndToEnd, AFloodOfPhoneCopiesKeepsTheProgramResponsive) {
    const QString big(256 * 1024, QChar(u'x'));
    ASSERT_TRUE(phoneCopies(big));
    ASSERT_TRUE(waitFor([&] { return peer.get() == big; }));
    ASSERT_TRUE(phoneCopies(QStringLiteral("antes") + QChar(u'\0') + QStringLiteral("después")));
    ASSERT_TRUE(waitFor([&] { return peer.get() == QStringLiteral("antes"); }));

    std::atomic<int> sent{0};
    GuiStallMeter stalls;
    std::thread flood([&] {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 1000; ++i) {
            std::this_thread::sleep_until(start + i * 1ms);
            if (phoneCopies(QStringLiteral("copia %1").arg(i)))
                ++sent;
        }
    });
    const bool ended = waitFor([&] { return peer.get() == QStringLiteral("copia 999"); }, 30s);
    flood.join();
    ASSERT_TRUE(ended);
    EXPECT_EQ(sent.load(), 1000);
    // Busy, not waiting for a core on a loaded machine (the wall gap is printed).
    EXPECT_LT(stalls.longestBusyMs(), 50) << "wall gap " << stalls.longestGapMs() << " ms";
    std::cout << "longest GUI gap " << stalls.longestGapMs() << " ms (busy "
              << stalls.longestBusyMs() << " ms); " << peer.changes().size()
              << " PC clipboard writes for 1000 phone copies\n";
    EXPECT_EQ(phones->entries().size(), app::kMaxEntries);
    EXPECT_EQ(phones->entries().front().text, QStringLiteral("copia 999"));
}

}  // namespace
}  // namespace zelvo
