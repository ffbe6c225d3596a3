// Screenshots, phone tweaks and the latency probe in whole sessions against
// a simulated phone behind the real adb server. Frames go to a null sink;
// any logged warning fails the test.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTime>
#include <fstream>
#include <mutex>
#include <thread>

#include "core/platform/ffmpeg_handles.h"
#include "core/platform/program_directory.h"
#include "core/session/latency/latency_probe.h"
#include "core/session/mirror_session.h"
#include "core/session/screenshot/screenshot_picture.h"
#include "tests/core/session/session_test_window.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"
#include "tools/phone-sim/video/renderer.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using Window = test::SessionTestWindow;

class MediaWithPhone : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        // Pictures and restore files go to this test's own folders.
        previousConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        QDir().mkpath(home.filePath("config"));
        std::ofstream(home.filePath("config/user-dirs.dirs").toStdString())
            << "XDG_PICTURES_DIR=\"" << home.filePath("Imagenes").toStdString() << "\"\n";
        phone = std::make_unique<test::PhoneSim>(adb, simulatorOptions());
        ASSERT_TRUE(phone->start());
    }
    virtual test::PhoneSim::Options simulatorOptions() {
        test::PhoneSim::Options options;
        options.screen = "360x800";
        return options;
    }
    void TearDown() override {
        session.reset();
        qputenv("XDG_CONFIG_HOME", previousConfig);
    }

    void open(SessionOptions options = {}) {
        {
            std::lock_guard lock(mutex);
            reports.clear();
        }
        session = std::make_unique<MirrorSession>(
            phone->serial(), "Pixel Sim", options,
            [this](const std::string&, SessionReport report) {
                std::lock_guard lock(mutex);
                reports.push_back(std::move(report));
            },
            [this](PhoneWindowHost&) {
                auto made = std::make_unique<Window>();
                window = made.get();
                return made;
            });
    }
    bool connected() {
        return test::waitUntil(
            [&] {
                for (const auto& report : all<SessionStateReport>()) {
                    if (report.state == SessionState::connected)
                        return true;
                }
                return false;
            },
            20s);
    }

    template <class T>
    std::vector<T> all() {
        std::lock_guard lock(mutex);
        std::vector<T> found;
        for (const SessionReport& report : reports) {
            if (const T* value = std::get_if<T>(&report))
                found.push_back(*value);
        }
        return found;
    }

    QJsonObject settings() { return phone->state()["settings"].toObject(); }
    QString userRotation() { return phone->state()["userRotation"].toString(); }
    // The shell commands the phone ran, in order.
    QStringList shellCommands() {
        QStringList commands;
        for (const QJsonValue& event : phone->events()) {
            const QString service = event["service"].toString();
            if (event["type"] == "service" && service.startsWith("shell"))
                commands << service.mid(service.indexOf(':') + 1);
        }
        return commands;
    }
    QString restoreFile(const QString& name) {
        return home.filePath("config/Zelvo Mirror/" + name);
    }
    QStringList pictures() {
        return QDir(home.filePath("Imagenes/Zelvo Mirror")).entryList(QDir::Files, QDir::Name);
    }

    QTemporaryDir home;
    QByteArray previousConfig;
    test::IsolatedAdbServer adb;
    std::unique_ptr<test::PhoneSim> phone;
    std::mutex mutex;
    std::vector<SessionReport> reports;
    std::unique_ptr<MirrorSession> session;
    Window* window = nullptr;
};

// The screen the simulator draws for a still phone, converted like a
// screenshot: what the saved picture must show, up to the video's losses.
QImage expectedScreen(int width, int height) {
    FramePtr frame(av_frame_alloc());
    frame->width = width;
    frame->height = height;
    frame->format = AV_PIX_FMT_YUV420P;
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 32), 0);
    sim::ScreenSnapshot screen;
    screen.physical = {width, height};
    screen.still = true;
    const QTime now = QTime::currentTime();
    sim::YuvImage image{{frame->data[0], frame->data[1], frame->data[2]},
                        {frame->linesize[0], frame->linesize[1], frame->linesize[2]},
                        width,
                        height};
    sim::renderScreen(screen, {0, now.hour(), now.minute()}, image);
    return pictureFromFrame(*frame);
}

// The share of pixels whose channels all lie within tolerance.
double matchingShare(const QImage& a, const QImage& b, int tolerance = 24) {
    int matching = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            matching += std::abs(qRed(p) - qRed(q)) <= tolerance &&
                        std::abs(qGreen(p) - qGreen(q)) <= tolerance &&
                        std::abs(qBlue(p) - qBlue(q)) <= tolerance;
        }
    }
    return static_cast<double>(matching) / (a.width() * a.height());
}

TEST_F(MediaWithPhone, ScreenshotSavesThePhonesPictureOncePerRequest) {
    ASSERT_TRUE(phone->command("still", {{"on", true}}));
    open();
    // Before any frame: an error notice, no file, no event.
    session->takeScreenshot();
    ASSERT_TRUE(test::waitUntil([&] { return !window->all<Window::Screenshot>().empty(); }));
    EXPECT_FALSE(window->all<Window::Screenshot>()[0].saved);
    ASSERT_TRUE(connected());
    EXPECT_TRUE(pictures().isEmpty());

    // Two requests at once give one file.
    session->takeScreenshot();
    session->takeScreenshot();
    ASSERT_TRUE(test::waitUntil([&] { return !all<ScreenshotReport>().empty(); }));
    const std::string first = all<ScreenshotReport>()[0].path;
    const QString name = QFileInfo(QString::fromStdString(first)).fileName();
    EXPECT_TRUE(
        QRegularExpression(R"(^Captura \d{4}-\d\d-\d\d \d\d-\d\d\.png$)").match(name).hasMatch())
        << name.toStdString();
    const QImage saved(QString::fromStdString(first));
    ASSERT_EQ(saved.size(), QSize(360, 800));
    EXPECT_GT(matchingShare(saved, expectedScreen(360, 800)), 0.97);
    const auto shots = window->all<Window::Screenshot>();
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_TRUE(shots[1].saved);
    EXPECT_EQ(shots[1].picture.convertToFormat(QImage::Format_RGB32),
              saved.convertToFormat(QImage::Format_RGB32));

    // The next one in the same minute is numbered.
    session->takeScreenshot();
    ASSERT_TRUE(test::waitUntil([&] { return all<ScreenshotReport>().size() == 2; }));
    const QString second =
        QFileInfo(QString::fromStdString(all<ScreenshotReport>()[1].path)).fileName();
    if (second.left(24) == name.left(24)) {
        EXPECT_EQ(second, name.left(24) + " (2).png");
    }
    EXPECT_EQ(pictures().size(), 2);
    EXPECT_EQ(window->all<Window::Screenshot>().size(), 3u);
}

TEST_F(MediaWithPhone, RotationTurnsThePictureTellsWhyNotAndPutsTheModeBack) {
    const struct {
        const char* mode;
        bool refuses;
        std::vector<Window::Notice> notices;
    } cases[] = {
        {"free", false, {}},
        {"free", true, {{"Esta app no permite girar. "}}},
        {"lock 0",
         false,
         {{"El giro automático está apagado: actívalo en el teléfono para que gire solo."}}},
        {"lock 2",
         false,
         {{"El giro automático está apagado: actívalo en el teléfono para que gire solo."}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(phone->shell(std::string("wm user-rotation ") + c.mode).exitCode, 0);
        ASSERT_TRUE(phone->command("refuse-rotation", {{"on", c.refuses}}));
        open();
        ASSERT_TRUE(connected());
        ASSERT_TRUE(test::waitUntil([&] {
            return session->shownFrameSize() == PictureSize{360, 800};
        }));
        session->runToolbarAction(ToolbarAction::Rotate);
        if (!c.refuses) {
            EXPECT_TRUE(test::waitUntil([&] {
                return session->shownFrameSize() == PictureSize{800, 360};
            }));
        }
        EXPECT_TRUE(test::waitUntil([&] {
            return QFileInfo::exists(restoreFile(
                "giro-" +
                QString::fromStdString(phone->serial()).remove(QRegularExpression("[^A-Za-z0-9]")) +
                ".txt"));
        }));
        // The notice, if any, comes once the turn has ended (2 s when refused).
        std::this_thread::sleep_for(c.refuses ? 2500ms : 300ms);
        EXPECT_EQ(window->all<Window::Notice>(), c.notices);
        session.reset();
        EXPECT_EQ(userRotation(), c.mode);
        EXPECT_TRUE(QDir(home.filePath("config/Zelvo Mirror")).entryList(QDir::Files).isEmpty());
        ASSERT_TRUE(phone->command("refuse-rotation", {{"on", false}}));
        ASSERT_EQ(phone->shell("wm user-rotation lock 0").exitCode, 0);
    }
}

// Run only as the child of the test below: a mirror of the given phone that
// turns it, then waits to be killed.
TEST(KilledMirror, TurnsThePhoneAndWaits) {
    const QByteArray serial = qgetenv("ZELVO_KILLED_MIRROR_SERIAL");
    if (serial.isEmpty())
        GTEST_SKIP() << "only run by MediaWithPhone.AKilledProgramsTurnIsRepairedAtTheNextStart";
    MirrorSession mirror(
        serial.toStdString(), "Pixel Sim", {}, [](const std::string&, SessionReport) {},
        [](PhoneWindowHost&) { return std::make_unique<Window>(); });
    ASSERT_TRUE(test::waitUntil([&] { return mirror.shownFrameSize().width > 0; }, 20s));
    mirror.runToolbarAction(ToolbarAction::Rotate);
    std::this_thread::sleep_for(60s);
}

TEST_F(MediaWithPhone, AKilledProgramsTurnIsRepairedAtTheNextStart) {
    ASSERT_EQ(phone->shell("wm user-rotation lock 2").exitCode, 0);
    qputenv("ZELVO_KILLED_MIRROR_SERIAL", QByteArray::fromStdString(phone->serial()));
    auto child = platform::spawnProcess(
        {.argv = {"/proc/self/exe", "--gtest_filter=KilledMirror.TurnsThePhoneAndWaits"}});
    qunsetenv("ZELVO_KILLED_MIRROR_SERIAL");
    ASSERT_TRUE(child);
    const QString key =
        QString::fromStdString(phone->serial()).remove(QRegularExpression("[^A-Za-z0-9]"));
    const QString file = restoreFile("giro-" + key + ".txt");
    ASSERT_TRUE(test::waitUntil(
        [&] { return QFileInfo::exists(file) && userRotation() == "lock 1"; }, 30s));
    child->kill();  // SIGKILL: nothing of the program's own clean-up runs
    EXPECT_EQ(userRotation(), "lock 1");

    open();
    ASSERT_TRUE(connected());
    EXPECT_EQ(userRotation(), "lock 2");
    EXPECT_FALSE(QFileInfo::exists(file));
    const QStringList commands = shellCommands();
    const auto restored = commands.lastIndexOf("wm user-rotation lock 2");
    const auto server =
        commands.lastIndexOf(QRegularExpression(".*com.genymobile.scrcpy.Server.*"));
    EXPECT_LT(restored, server);
    EXPECT_GT(restored, commands.indexOf("wm user-rotation lock 1"));
}

TEST_F(MediaWithPhone, ShowTouchesFlipsThePhoneSettingOncePerPress) {
    open();
    ASSERT_TRUE(connected());
    session->runToolbarAction(ToolbarAction::ToggleTouches);
    session->runToolbarAction(ToolbarAction::ToggleTouches);  // while busy: dropped
    EXPECT_TRUE(test::waitUntil([&] { return settings()["system/show_touches"] == "0"; }));
    EXPECT_EQ(all<TouchesReport>(), std::vector<TouchesReport>{{false}});  // on by default: now off
    EXPECT_EQ(window->all<Window::Touches>(), std::vector<Window::Touches>{{false}});
    std::this_thread::sleep_for(300ms);
    session->runToolbarAction(ToolbarAction::ToggleTouches);
    EXPECT_TRUE(test::waitUntil([&] { return settings()["system/show_touches"] == "1"; }));
    EXPECT_EQ(all<TouchesReport>(), (std::vector<TouchesReport>{{false}, {true}}));
}

TEST_F(MediaWithPhone, StayAwakeOriginalIsKeptAndPutBack) {
    ASSERT_EQ(phone->shell("settings put global stay_on_while_plugged_in 2").exitCode, 0);
    const QString file = restoreFile("despierto-ZSIM0001.txt");
    SessionOptions options;
    options.stayAwake = true;
    open(options);
    ASSERT_TRUE(connected());
    EXPECT_TRUE(test::waitUntil([&] { return QFileInfo::exists(file); }));
    std::ifstream kept(file.toStdString());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "2");
    session.reset();
    EXPECT_EQ(settings()["global/stay_on_while_plugged_in"], "2");
    EXPECT_FALSE(QFileInfo::exists(file));

    // A value left by a killed run goes back at the next start.
    std::ofstream(file.toStdString()) << "15";
    ASSERT_EQ(phone->shell("settings put global stay_on_while_plugged_in 3").exitCode, 0);
    open(options);
    ASSERT_TRUE(connected());
    const QStringList commands = shellCommands();
    const auto put = commands.lastIndexOf("settings put global stay_on_while_plugged_in 15");
    const auto server =
        commands.lastIndexOf(QRegularExpression(".*com.genymobile.scrcpy.Server.*"));
    ASSERT_GE(put, 0) << commands.join("\n").toStdString();
    EXPECT_LT(put, server);
    session.reset();
    EXPECT_EQ(settings()["global/stay_on_while_plugged_in"], "15");
    EXPECT_FALSE(QFileInfo::exists(file));

    // A phone that never had the setting counts as 0.
    ASSERT_EQ(phone->shell("settings put global stay_on_while_plugged_in null").exitCode, 0);
    open(options);
    ASSERT_TRUE(connected());
    std::ifstream zero(file.toStdString());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(zero), {}), "0");
}

TEST_F(MediaWithPhone, ClockHelperGivesTheOffsetWithinAMillisecond) {
    // The simulator's clock helper reads this machine's CLOCK_MONOTONIC: the
    // true offset is 0.
    LatencyProbe probe(phoneClockHelper(phone->serial()));
    probe.start();
    ASSERT_TRUE(test::waitUntil([&] { return probe.offset().has_value(); }, 15s));
    EXPECT_NEAR(*probe.offset(), 0.0, 1.0);
    // Its file left the phone once it was running.
    EXPECT_EQ(phone->shell("find /data/local/tmp -name 'zelvo-mirror-reloj*'").output, "");
    probe.stop();
}

TEST_F(MediaWithPhone, LatencyIsReportedWithTheFrameRate) {
    open();
    ASSERT_TRUE(connected());
    ASSERT_TRUE(test::waitUntil([&] { return !all<LatencyReport>().empty(); }, 15s));
    const double latency = all<LatencyReport>()[0].milliseconds;
    EXPECT_GT(latency, 0.0);
    EXPECT_LT(latency, 500.0);
    EXPECT_TRUE(test::waitUntil([&] {
        for (const SessionStats& stats : window->all<SessionStats>()) {
            if (stats.connected && stats.latencyMs > 0 && stats.framesPerSecond > 0)
                return true;
        }
        return false;
    }));
}

// The simulator runs the pushed clock helper itself, on the JVM through
// enjarify (scripts/setup installs both): the latency figure then rests on
// the answers of the dex our build wrote.
class MediaWithJvmClockHelper : public MediaWithPhone {
  protected:
    test::PhoneSim::Options simulatorOptions() override {
        test::PhoneSim::Options options = MediaWithPhone::simulatorOptions();
        options.extraArgs = {"--jvm-clock-helper"};
        return options;
    }
};

TEST_F(MediaWithJvmClockHelper, LatencyComesFromOurDexRunOnTheJvm) {
    // The first start converts the dex, which takes enjarify a second or more
    // on a busy machine while the probe waits 3 s for its first answer: done
    // here, the mirror's helper only starts a JVM. With no input it ends.
    const std::string dex = platform::programDirectory() + "/zelvo-reloj.dex";
    ASSERT_EQ(phone->adbArgs({"push", dex, "/data/local/tmp/first.dex"}).exitCode, 0);
    const auto first = phone->shell("CLASSPATH=/data/local/tmp/first.dex app_process / Reloj");
    EXPECT_EQ(first.exitCode, 0) << first.output;
    EXPECT_EQ(first.output, "");

    open();
    ASSERT_TRUE(connected());
    ASSERT_TRUE(test::waitUntil([&] { return !all<LatencyReport>().empty(); }, 30s));
    const double latency = all<LatencyReport>()[0].milliseconds;
    EXPECT_GT(latency, 0.0);
    EXPECT_LT(latency, 500.0);
    QStringList runners;
    for (const QJsonValue& event : phone->events()) {
        if (event["type"] == "clock-helper")
            runners << event["runner"].toString();
    }
    EXPECT_EQ(runners.join(QChar(' ')).toStdString(), "jvm jvm")
        << "without enjarify or java the simulator answers itself";
}

}  // namespace
}  // namespace zelvo
