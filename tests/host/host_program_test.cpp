// The host program: single instance, arguments, the close that hides, the
// real end, exit codes. The first instance runs in this process; second
// starts run the built zelvo_mirror.
#include "host/host_program.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>

#include "core/plugin/instance_names.h"
#include "core/plugin/plugin_export.h"
#include "host/single_instance.h"
#include "tests/core/plugin/plugin_fixture.h"

namespace zelvo::test {
namespace {

QString programPath() {
    return QCoreApplication::applicationDirPath() + "/zelvo_mirror";
}

// Runs the built program to its end; its exit code, or -1 when it hung.
int runProgramProcess(const QStringList& arguments, const QProcessEnvironment& environment =
                                                        QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(programPath(), arguments);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// trayAvailable: whether the desktop has a tray; empty asks Qt (Xvfb has none).
host::CoreRegistration testCore(std::function<bool()> trayAvailable = {}) {
    return [trayAvailable](engine::PluginRegistrar& registrar) {
        PluginSetup setup;
        setup.trackDevices = false;
        setup.programPath = "/opt/Zelvo Mirror/zelvo_mirror";
        setup.trayAvailable = trayAvailable;
        registerCorePlugin(registrar, std::move(setup));
    };
}

bool isShowEvent(const EncodableValue& event) {
    return field(event, "tipo") == EncodableValue("app") &&
           field(event, "estado") == EncodableValue("mostrar");
}

TEST(HostProgramTest, StartArgumentsAreEverythingAfterTheProgramName) {
    EXPECT_EQ(host::startArguments({"/usr/bin/zelvo_mirror", "--bandeja", "x y"}),
              QStringList({"--bandeja", "x y"}));
    EXPECT_EQ(host::startArguments({"/usr/bin/zelvo_mirror"}), QStringList());
}

TEST(HostProgramTest, ASecondStartSignalsTheRunningProgramAndExitsWithZero) {
    host::SingleInstance instance;
    ASSERT_TRUE(instance.acquire());
    QStringList argumentsSeen;
    int secondExit = -2;
    int showEvents = 0;
    const int code = host::runProgram(
        {"--bandeja"},
        [&](QWidget& window, engine::BinaryMessenger& messenger, const QStringList& arguments) {
            argumentsSeen = arguments;
            engine::EventChannel events(messenger, "zelvo_core/eventos");
            events.listen([&](const EncodableValue& event) {
                if (isShowEvent(event)) {
                    ++showEvents;
                    window.close();  // no tray: the program ends
                }
            });
            QProcess second;
            QObject::connect(&second, &QProcess::finished,
                             [&](int exitCode) { secondExit = exitCode; });
            second.start(programPath(), {"--bandeja"});
            QTimer::singleShot(15000, [&] { QCoreApplication::exit(3); });  // a broken test ends
            const int loop = QApplication::exec();
            second.waitForFinished(5000);
            return loop;
        },
        testCore());
    EXPECT_EQ(code, 0);
    EXPECT_EQ(argumentsSeen, QStringList({"--bandeja"}));
    EXPECT_EQ(showEvents, 1);
    EXPECT_EQ(secondExit, 0);
}

TEST(HostProgramTest, ASecondStartExitsWithZeroEvenWhenTheFirstCannotBeReached) {
    host::SingleInstance instance;
    ASSERT_TRUE(instance.acquire());  // held, but nobody listens
    EXPECT_EQ(runProgramProcess({}), 0);
}

// A lock naming another host (planted, or left on a shared home folder) is
// not trusted once nobody answers on the socket.
TEST(HostProgramTest, ALockFromAnotherHostIsTakenOverWhenNobodyAnswers) {
    QTemporaryDir runtime;  // never the user's own runtime folder
    const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QString path = instance::lockPath();
    ASSERT_EQ(path, runtime.filePath("ZelvoMirrorApp.lock"));
    ASSERT_FALSE(path.isEmpty());
    {
        QFile planted(path);
        ASSERT_TRUE(planted.open(QIODevice::WriteOnly | QIODevice::Truncate));
        planted.write("4242\nzelvo_mirror\nanother-host.example\n");
    }
    host::SingleInstance instance;
    EXPECT_TRUE(instance.acquire());
    EXPECT_EQ(runProgramProcess({}), 0) << "now ours: a second start only signals";
    qputenv("XDG_RUNTIME_DIR", previous);
}

TEST(HostProgramTest, WithoutADisplayTheMainWindowCannotBeMadeAndTheExitCodeIsOne) {
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DISPLAY", ":65000");
    EXPECT_EQ(runProgramProcess({}, environment), 1);
}

TEST(HostProgramTest, ClosingWithTheTrayShownHidesAndSalirEndsTheProgram) {
    bool hiddenAndRunning = false;
    bool trayStillShown = false;
    const int code = host::runProgram(
        {},
        [&](QWidget& window, engine::BinaryMessenger& messenger, const QStringList&) {
            engine::MethodChannel methods(messenger, "zelvo_core/metodos");
            window.show();
            [](engine::MethodChannel& channel, QWidget& main, bool& hidden,
               bool& trayShown) -> QCoro::Task<> {
                // g++ 12 refuses braced lists inside co_await: built first.
                const EncodableValue trayOn = EncodableMap{{"activo", true}};
                const EncodableValue none = EncodableMap{};
                co_await channel.invoke("bandeja", trayOn);
                hidden = !main.close() && !main.isVisible();
                // Still running: the core answers.
                co_await channel.invoke("bandeja", trayOn);
                trayShown = true;
                co_await channel.invoke("salir", none);
            }(methods, window, hiddenAndRunning, trayStillShown);
            QTimer::singleShot(15000, [&] { QCoreApplication::exit(3); });
            return QApplication::exec();
        },
        testCore([] { return true; }));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(hiddenAndRunning);
    EXPECT_TRUE(trayStillShown);
}

// No tray on the desktop (Xvfb has none): the tray option never hides the
// window. Closing ends the program at once.
TEST(HostProgramTest, WithoutATrayClosingEndsTheProgramEvenWithTheTrayOption) {
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    bool closed = false;
    const int code = host::runProgram(
        {},
        [&](QWidget& window, engine::BinaryMessenger& messenger, const QStringList&) {
            engine::MethodChannel methods(messenger, "zelvo_core/metodos");
            window.show();
            [](engine::MethodChannel& channel, QWidget& main, bool& done) -> QCoro::Task<> {
                const EncodableValue trayOn = EncodableMap{{"activo", true}};
                co_await channel.invoke("bandeja", trayOn);
                done = main.close();
            }(methods, window, closed);
            QTimer::singleShot(15000, [&] { QCoreApplication::exit(3); });
            return QApplication::exec();
        },
        testCore());
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(closed);
}

// A start with the tray option leaves the window hidden; with no tray it
// shows minimised instead. A tray that appears later is used from then on.
TEST(HostProgramTest, WithoutATrayAHiddenStartShowsMinimisedUntilATrayAppears) {
    bool trayThere = false;
    bool minimisedAtStart = false;
    bool hiddenOnceTrayCame = false;
    const int code = host::runProgram(
        {"--bandeja"},
        [&](QWidget& window, engine::BinaryMessenger& messenger, const QStringList&) {
            engine::MethodChannel methods(messenger, "zelvo_core/metodos");
            [](engine::MethodChannel& channel, QWidget& main, bool& tray, bool& minimised,
               bool& hidden) -> QCoro::Task<> {
                const EncodableValue trayOn = EncodableMap{{"activo", true}};
                const EncodableValue none = EncodableMap{};
                co_await channel.invoke("bandeja", trayOn);  // the window is still hidden
                minimised = main.isVisible() && main.isMinimized();
                tray = true;
                hidden = !main.close() && !main.isVisible();
                co_await channel.invoke("salir", none);
            }(methods, window, trayThere, minimisedAtStart, hiddenOnceTrayCame);
            QTimer::singleShot(15000, [&] { QCoreApplication::exit(3); });
            return QApplication::exec();
        },
        testCore([&] { return trayThere; }));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(minimisedAtStart);
    EXPECT_TRUE(hiddenOnceTrayCame);
}

}  // namespace
}  // namespace zelvo::test
