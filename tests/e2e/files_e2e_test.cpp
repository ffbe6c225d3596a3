// Files dropped on a real phone window, end to end: the native core with its
// phone window, the UI's phones service and transfer service, the real adb
// server and a simulated phone. The drag reaches the window as the window
// system delivers it (enter, move, leave, drop on its native window); the
// overlay announces the files, the drop goes through the channel as "soltar",
// the transfer service copies them to the phone, and the window shows the
// notices.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QWindow>

#include "app/services/phones_service.h"
#include "core/plugin/zelvo_core_plugin.h"
#include "core/window/drop_overlay.h"
#include "core/window/notice_widget.h"
#include "core/window/phone_session_window.h"
#include "core/window/phone_window.h"
#include "engine/plugin_registrar.h"
#include "tests/app/app_test_support.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"
#include "tests/support/private_home.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using app::test::waitFor;

class FilesEndToEnd : public testing::Test {
  protected:
    void SetUp() override {
        registrar = std::make_unique<engine::PluginRegistrar>(hub.nativeSide(), &mainWindow);
        PluginSetup setup;
        setup.makeWindow = phoneWindowFactory();
        registrar->addPlugin(std::make_unique<ZelvoCorePlugin>(*registrar, std::move(setup)));
        core = std::make_unique<app::ZelvoCore>(hub.uiSide());
        settings.load(home.filePath("ajustes.json"));
    }
    void TearDown() override {
        phones.reset();
        core.reset();
        registrar.reset();
    }

    PhoneWindow* phoneWindow() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* window = dynamic_cast<PhoneWindow*>(w); window && window->isVisible())
                return window;
        }
        return nullptr;
    }
    QString file(const QString& name, qint64 size) {
        const QString path = home.filePath("pc/" + name);
        QDir().mkpath(home.filePath("pc"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(QByteArray(size, 'e')) == size);
        return path;
    }
    static std::unique_ptr<QMimeData> uris(const QStringList& paths) {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls.append(QUrl::fromLocalFile(p));
        data->setUrls(urls);
        return data;
    }
    static QPoint overVideo(PhoneWindow& w) {
        const Box& v = w.chromeLayout().videoArea;
        const double s = w.devicePixelRatioF();
        return {static_cast<int>((v.left + v.width() / 2) / s),
                static_cast<int>((v.top + v.height() / 2) / s)};
    }
    static bool enter(PhoneWindow& w, const QMimeData& data) {
        QDragEnterEvent e(overVideo(w), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(w.windowHandle(), &e);
        QDragMoveEvent m(overVideo(w) + QPoint(4, 4), Qt::CopyAction | Qt::MoveAction, &data,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w.windowHandle(), &m);
        return e.isAccepted() && m.isAccepted();
    }
    static void leave(PhoneWindow& w) {
        QDragLeaveEvent e;
        QCoreApplication::sendEvent(w.windowHandle(), &e);
    }
    static bool drop(PhoneWindow& w, const QMimeData& data) {
        QDropEvent e(QPointF(overVideo(w)), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                     Qt::NoModifier);
        QCoreApplication::sendEvent(w.windowHandle(), &e);
        return e.isAccepted();
    }
    static QString screenshot(const QString& name) {
        QDir().mkpath(QStringLiteral(ZELVO_SCREENSHOT_DIR));
        return QStringLiteral(ZELVO_SCREENSHOT_DIR "/") + name;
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
    std::unique_ptr<app::PhonesService> phones;
};

TEST_F(FilesEndToEnd, DroppedFilesReachThePhoneAndTheWindowSaysSo) {
    test::PhoneSim::Options small;
    small.screen = "360x800";
    test::PhoneSim phone(adb, small);
    ASSERT_TRUE(phone.start());
    phones = std::make_unique<app::PhonesService>(settings, *core);
    app::PhonePtr mirrored;
    ASSERT_TRUE(waitFor(
        [&] {
            mirrored = phones->find(QString::fromStdString(phone.serial()));
            return mirrored && mirrored->session == contract::SessionState::connected;
        },
        30s));
    PhoneWindow* window = nullptr;
    ASSERT_TRUE(waitFor([&] { return (window = phoneWindow()) != nullptr; }));

    // Two photos of 1 MiB: the overlay says so; out and back in, again.
    const QStringList photos{file("uno.jpg", 1 << 20), file("dos.jpg", 1 << 20)};
    const auto photoDrag = uris(photos);
    ASSERT_TRUE(enter(*window, *photoDrag));
    ASSERT_NE(window->dropOverlay(), nullptr);
    EXPECT_TRUE(window->dropOverlay()->isVisible());
    EXPECT_EQ(window->dropOverlay()->summary(), "2 archivos · 2 MB");
    app::test::rotate(200ms);
    window->grab().save(screenshot("e2e_drop_overlay.png"));
    leave(*window);
    EXPECT_FALSE(window->dropOverlay()->isVisible());
    ASSERT_TRUE(enter(*window, *photoDrag));
    EXPECT_TRUE(drop(*window, *photoDrag));
    EXPECT_FALSE(window->dropOverlay()->isVisible());

    ASSERT_TRUE(waitFor(
        [&] {
            return window->notice() != nullptr &&
                   window->notice()->text() == "2 archivos en la Galería, álbum Zelvo Mirror";
        },
        30s))
        << (window->notice() ? window->notice()->text().toStdString() : "no notice");
    app::test::rotate(100ms);
    window->grab().save(screenshot("e2e_drop_notice.png"));
    const auto gallery = phone.storage() / "Pictures" / "Zelvo Mirror";
    EXPECT_EQ(std::filesystem::file_size(gallery / "uno.jpg"), 1u << 20);
    EXPECT_EQ(std::filesystem::file_size(gallery / "dos.jpg"), 1u << 20);

    // An APK is installed; the simulator's refusal comes back as its text.
    const auto apk = uris({file("juego.apk", 4000)});
    ASSERT_TRUE(enter(*window, *apk));
    EXPECT_EQ(window->dropOverlay()->summary(), "1 archivo · 3 KB");
    ASSERT_TRUE(drop(*window, *apk));
    ASSERT_TRUE(
        waitFor([&] { return window->notice()->text() == "App instalada: juego.apk"; }, 30s))
        << window->notice()->text().toStdString();
    ASSERT_TRUE(
        phone.command("install-result", {{"text", "Failure [INSTALL_FAILED_VERSION_DOWNGRADE]"}}));
    ASSERT_TRUE(enter(*window, *apk));
    ASSERT_TRUE(drop(*window, *apk));
    ASSERT_TRUE(waitFor(
        [&] {
            return window->notice()->text() == "Error: El teléfono tiene una versión más nueva.";
        },
        30s))
        << window->notice()->text().toStdString();

    // Other files go to Downloads.
    const auto pdf = uris({file("informe.pdf", 500)});
    ASSERT_TRUE(enter(*window, *pdf));
    EXPECT_EQ(window->dropOverlay()->summary(), "1 archivo · 0 KB");
    ASSERT_TRUE(drop(*window, *pdf));
    ASSERT_TRUE(waitFor(
        [&] { return window->notice()->text() == "1 archivo en Descargas del teléfono"; }, 30s))
        << window->notice()->text().toStdString();
    EXPECT_TRUE(std::filesystem::exists(phone.storage() / "Download" / "informe.pdf"));

    // A phone that went away: the window refuses the drag and shows nothing.
    // (The service closes a vanished cable phone's mirror 3 s later.)
    const QPointer<PhoneWindow> guard(window);
    ASSERT_TRUE(phone.command("unplug"));
    ASSERT_TRUE(
        waitFor([&] { return mirrored->session != contract::SessionState::connected; }, 30s));
    ASSERT_TRUE(guard);
    EXPECT_FALSE(enter(*window, *pdf));
    EXPECT_FALSE(window->dropOverlay()->isVisible());
}

}  // namespace
}  // namespace zelvo
