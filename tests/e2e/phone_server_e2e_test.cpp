// The phone-side server the user brings, end to end: the real core with its
// phone windows, the app's phones service and phone card, the real adb
// server and a simulated phone whose app_process runs only what a phone can
// load. Without a server file the card and the window say so and offer
// "Elegir archivo…"; a wrong file is refused with its reason and nothing is
// pushed; a good one is installed and the open mirror starts without a
// restart; a file the phone refuses is said with the phone's own error line,
// and the mirror stops trying. Each state is grabbed into the screenshots
// folder.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <fstream>

#include "app/screens/connected_screen.h"
#include "app/services/phones_service.h"
#include "core/platform/program_directory.h"
#include "core/plugin/zelvo_core_plugin.h"
#include "core/session/phone_server_file.h"
#include "core/window/phone_session_window.h"
#include "core/window/phone_window.h"
#include "core/window/server_needed_panel.h"
#include "engine/plugin_registrar.h"
#include "tests/app/app_test_support.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"
#include "tests/support/private_home.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using app::test::waitFor;
using contract::SessionState;

constexpr char kMissing[] = "Falta el servidor del teléfono.";
constexpr char kNotZip[] = "El archivo no es un servidor del teléfono: no es un archivo zip.";

class PhoneServerEndToEnd : public testing::Test {
  protected:
    void SetUp() override {
        if (QFileInfo::exists(
                QString::fromStdString(platform::programDirectory() + "/scrcpy-server")))
            GTEST_SKIP() << "this build ships a server file beside the program";
        registrar = std::make_unique<engine::PluginRegistrar>(hub.nativeSide(), &mainWindow);
        PluginSetup setup;
        setup.makeWindow = phoneWindowFactory();
        registrar->addPlugin(std::make_unique<ZelvoCorePlugin>(*registrar, std::move(setup)));
        core = std::make_unique<app::ZelvoCore>(hub.uiSide());
        settings.load(home.filePath("ajustes.json"));
    }
    void TearDown() override {
        card.reset();
        phones.reset();
        core.reset();
        registrar.reset();
    }

    // The phone opens by itself (the default settings); the card follows.
    app::PhonePtr openAndWaitFor(const test::PhoneSim& phone, SessionState state) {
        phones = std::make_unique<app::PhonesService>(settings, *core);
        card = std::make_unique<app::ConnectedScreen>(*phones, [] {});
        QObject::connect(phones.get(), &app::PhonesService::changed, card.get(),
                         [this] { card->refresh(); });
        card->resize(980, 640);
        card->show();
        app::PhonePtr t;
        EXPECT_TRUE(waitFor(
            [&] {
                t = phones->find(QString::fromStdString(phone.serial()));
                return t && t->session == state;
            },
            30s))
            << (t ? t->detail.toStdString() : "no phone");
        return t;
    }

    PhoneWindow* phoneWindow() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* window = dynamic_cast<PhoneWindow*>(w); window && window->isVisible())
                return window;
        }
        return nullptr;
    }
    // The panel over the video while it shows; null otherwise.
    const ServerNeededPanel* shownPanel() {
        PhoneWindow* window = phoneWindow();
        const ServerNeededPanel* panel = window ? window->serverPanel() : nullptr;
        return panel && panel->isVisible() ? panel : nullptr;
    }
    QString cardText(const char* name) {
        const auto* label = card->findChild<QLabel*>(name);
        return label ? label->text() : QString();
    }

    // Picks `path` in the "Elegir archivo…" dialog that `button` opens.
    static void choose(QAbstractButton* button, QWidget* dialogParent, const QString& path) {
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), "Elegir archivo…");
        button->click();
        QFileDialog* dialog = nullptr;
        ASSERT_TRUE(waitFor([&] {
            dialog = dialogParent->findChild<QFileDialog*>("serverFileDialog");
            return dialog != nullptr && dialog->isVisible();
        }));
        dialog->setDirectory(QFileInfo(path).absolutePath());
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();  // as the dialog's "Open" button does
    }

    int pushes(test::PhoneSim& phone) {
        int count = 0;
        for (const QJsonValue& event : phone.events())
            count += event["type"] == "service" && event["service"].toString() == "sync:";
        return count;
    }

    // The video server starts the phone was asked for.
    int serverStarts(test::PhoneSim& phone) {
        int count = 0;
        for (const QJsonValue& event : phone.events()) {
            count += event["type"] == "service" &&
                     event["service"].toString().contains("com.genymobile.scrcpy.Server");
        }
        return count;
    }

    static QString screenshot(const QString& name) {
        QDir().mkpath(QStringLiteral(ZELVO_SCREENSHOT_DIR));
        return QStringLiteral(ZELVO_SCREENSHOT_DIR "/") + name;
    }
    void grabBoth(const QString& name) {
        app::test::rotate(150ms);
        EXPECT_TRUE(card->grab().save(screenshot("server_" + name + "_card.png")));
        EXPECT_TRUE(phoneWindow()->grab().save(screenshot("server_" + name + "_window.png")));
    }

    // The core's folders (the server's data folder among them), the
    // instance socket and the app's settings are private.
    test::PrivateHome home;
    test::IsolatedAdbServer adb;
    QWidget mainWindow;
    engine::MessengerHub hub;
    std::unique_ptr<engine::PluginRegistrar> registrar;
    std::unique_ptr<app::ZelvoCore> core;
    app::Settings settings;
    std::unique_ptr<app::PhonesService> phones;
    std::unique_ptr<app::ConnectedScreen> card;
};

TEST_F(PhoneServerEndToEnd, MissingThenAWrongFileThenTheRightOneWithoutARestart) {
    test::PhoneSim::Options options;
    options.screen = "360x800";
    options.testServer = false;  // nothing but what the program finds itself
    test::PhoneSim phone(adb, options);
    ASSERT_TRUE(phone.start());
    const app::PhonePtr t = openAndWaitFor(phone, SessionState::serverUnusable);
    ASSERT_TRUE(t);

    // Both places say it, with what the file is and the button.
    EXPECT_EQ(cardText("serverProblem"), kMissing);
    ASSERT_TRUE(waitFor([&] { return shownPanel() != nullptr; }));
    EXPECT_EQ(shownPanel()->why(), kMissing);
    EXPECT_EQ(phoneWindow()->chromeState().status, "Sin servidor");
    EXPECT_EQ(pushes(phone), 0);
    grabBoth("missing");

    // A text file, chosen on the card: refused with its reason, not pushed.
    const QString notes = home.filePath("notas.txt");
    std::ofstream(notes.toStdString()) << "no soy un servidor\n";
    choose(card->findChild<QAbstractButton*>("chooseServerFile"), card.get(), notes);
    ASSERT_TRUE(waitFor([&] { return cardText("serverRefusal") == kNotZip; }))
        << cardText("serverRefusal").toStdString();
    EXPECT_EQ(phones->phoneServerRefusal(), kNotZip);
    // And in the phone window: the window says why instead.
    PhoneWindow* window = phoneWindow();
    choose(shownPanel()->chooseButton(), window, notes);
    ASSERT_TRUE(waitFor([&] { return shownPanel() && shownPanel()->why() == kNotZip; }));
    EXPECT_EQ(pushes(phone), 0);
    EXPECT_EQ(t->session, SessionState::serverUnusable);
    EXPECT_FALSE(QFileInfo::exists(home.filePath("XDG_DATA_HOME/zelvo-mirror/scrcpy-server")));
    grabBoth("refused");

    // The test archive, chosen in the window: installed, and the same
    // window's mirror starts.
    const QString archive =
        QString::fromStdString(platform::programDirectory() + "/zelvo-phone-sim-server.zip");
    choose(shownPanel()->chooseButton(), window, archive);
    ASSERT_TRUE(waitFor([&] { return t->session == SessionState::connected; }, 30s))
        << t->detail.toStdString();
    EXPECT_EQ(phoneWindow(), window);
    EXPECT_EQ(PhoneWindow::windowCount(), 1);
    EXPECT_TRUE(waitFor([&] { return shownPanel() == nullptr; }));
    EXPECT_TRUE(waitFor([&] { return window->chromeState().connected; }));
    EXPECT_EQ(serverStarts(phone), 1);
    const QString kept = home.filePath("XDG_DATA_HOME/zelvo-mirror/scrcpy-server");
    EXPECT_EQ(QFileInfo(kept).size(), QFileInfo(archive).size());
    ASSERT_TRUE(phones->phoneServer());
    EXPECT_TRUE(phones->phoneServer()->usable);
    EXPECT_EQ(phones->phoneServer()->path, kept.toStdString());
    EXPECT_EQ(cardText("serverProblem"), "");
    EXPECT_EQ(phones->phoneServerRefusal(), "");
}

TEST_F(PhoneServerEndToEnd, AServerThePhoneRefusesIsSaidWithItsErrorLineAndTheMirrorStops) {
    // A zip archive holding a classes.dex that is no dex: it passes our
    // check, and the phone's app_process fails on it.
    const QString dex = home.filePath("classes.dex");
    std::ofstream(dex.toStdString()) << "dex\n035";
    const QString jar = home.filePath("servidor-roto.jar");
    ASSERT_EQ(QProcess::execute("zip", {"-q", "-j", jar, dex}), 0);
    test::PhoneSim::Options options;
    options.screen = "360x800";
    options.testServer = false;
    test::PhoneSim phone(adb, options);
    ::setenv(server::kTestServerVariable, jar.toLocal8Bit().constData(), 1);
    ASSERT_TRUE(phone.start());
    const app::PhonePtr t = openAndWaitFor(phone, SessionState::serverUnusable);
    ::unsetenv(server::kTestServerVariable);
    ASSERT_TRUE(t);

    const QString failure = "El teléfono cerró el servidor de video\n";
    const QString errorLine = "Exception in thread \"main\" java.lang.ClassNotFoundException";
    EXPECT_TRUE(t->detail.startsWith(failure + errorLine)) << t->detail.toStdString();
    EXPECT_EQ(cardText("serverProblem"), "El teléfono cerró el servidor de video");
    EXPECT_TRUE(cardText("serverErrorLine").startsWith(errorLine));
    ASSERT_TRUE(waitFor([&] { return shownPanel() != nullptr; }));
    EXPECT_TRUE(shownPanel()->why().startsWith(failure + errorLine));
    EXPECT_EQ(shownPanel()->chooseButton()->text(), "Elegir archivo…");
    grabBoth("refused_by_phone");
    EXPECT_EQ(serverStarts(phone), 3);  // three attempts, then the final state
    EXPECT_EQ(t->session, SessionState::serverUnusable);
}

}  // namespace
}  // namespace zelvo
