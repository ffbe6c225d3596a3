// Whole sessions against a simulated phone behind the real adb server: the
// server is pushed and started, the stream decoded and handed to a null
// sink, losses reconnect, and nothing is left behind on the PC or the phone.
// No display and no Qt application: the frames go nowhere, and any warning
// logged (the session's, FFmpeg's) fails the test.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>

#include "core/adb/adb_runner.h"
#include "core/adb/device_tracker.h"
#include "core/platform/program_directory.h"
#include "core/session/mirror_session.h"
#include "core/session/phone_server_file.h"
#include "tests/core/session/session_state_reports.h"
#include "tests/core/session/session_test_window.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

class PhoneSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::PhoneSim::Options options;
        options.screen = "360x800";
        phone = std::make_unique<test::PhoneSim>(adb, options);
        ASSERT_TRUE(phone->start());
    }

    // The session's presence follows adb's device list, as the plug-in does it.
    // As in the program, mirrors open only once the tracker has delivered its
    // first list: before it, the tracker removes forwards earlier runs left
    // behind, which would include a new session's own.
    void trackPresence() {
        tracker = std::make_unique<DeviceTracker>([this](DeviceList list) {
            bool present = false;
            for (const auto& device : list) {
                present |= device.serial == phone->serial() && device.state == "device";
            }
            std::lock_guard lock(mutex);
            listed = true;
            if (session)
                session->setPresent(present);
        });
        tracker->start();
        ASSERT_TRUE(test::waitUntil([&] {
            std::lock_guard lock(mutex);
            return listed;
        }));
    }

    void open(SessionOptions options = {}) {
        std::lock_guard lock(mutex);
        session = std::make_unique<MirrorSession>(
            phone->serial(), "Pixel Sim", options, reports.callback(), [this](PhoneWindowHost&) {
                auto made = std::make_unique<test::SessionTestWindow>();
                window = made.get();
                return made;
            });
    }

    void close() {
        std::unique_ptr<MirrorSession> ending;
        {
            std::lock_guard lock(mutex);
            ending = std::move(session);
        }
        ending.reset();
    }

    // The video server command lines the phone was asked to run, in order.
    QStringList serverStarts() {
        QStringList starts;
        for (const QJsonValue& event : phone->events()) {
            const QString service = event["service"].toString();
            if (event["type"] == "service" && service.contains("com.genymobile.scrcpy.Server"))
                starts << service;
        }
        return starts;
    }

    bool windowGotPictureSize(PictureSize size) {
        return test::waitUntil([&] {
            for (const PictureSize& got : window->all<PictureSize>()) {
                if (got == size)
                    return true;
            }
            return false;
        });
    }

    std::string forwards() { return adb.adb("forward --list").output; }

    // The adb services the phone was asked for that contain `part`
    // ("sync:" for a push).
    int servicesAsked(const QString& part) {
        int count = 0;
        for (const QJsonValue& event : phone->events())
            count += event["type"] == "service" && event["service"].toString().contains(part);
        return count;
    }

    test::IsolatedAdbServer adb;
    std::unique_ptr<test::PhoneSim> phone;
    std::mutex mutex;     // session (the tracker reaches it from its thread)
    bool listed = false;  // the tracker delivered a list (under mutex)
    // Before the session: it reports until it is gone.
    test::SessionStateReports reports;
    std::unique_ptr<MirrorSession> session;
    std::unique_ptr<DeviceTracker> tracker;
    test::SessionTestWindow* window = nullptr;
};

TEST_F(PhoneSessionTest, ConnectsShowsThePhoneAndLeavesNothingBehind) {
    open();
    EXPECT_EQ(reports.waitFor(SessionState::connected), "Pixel_Sim");
    EXPECT_EQ(reports.all().front().state, SessionState::connecting);
    EXPECT_TRUE(windowGotPictureSize({360, 800}));
    EXPECT_GT(window->framesShown(), 0U);
    EXPECT_NE(forwards().find("localabstract:scrcpy_7c3e"), std::string::npos);

    close();
    EXPECT_EQ(reports.all().back().state, SessionState::closed);
    EXPECT_EQ(forwards().find("scrcpy_7c3e"), std::string::npos) << forwards();
    const auto jars = phone->shell("find /data/local/tmp -name 'zelvo-mirror-*'");
    EXPECT_EQ(jars.output, "") << jars.output;
    EXPECT_TRUE(test::waitUntil([&] {
        return phone->state()["state"].toObject()["servers"].toArray().isEmpty();
    })) << QJsonDocument(phone->state()).toJson().toStdString();
}

// The open's steps as the session marks them: all reached, and each after
// what it needs (the push after the removal of old copies, whose pattern
// matches the new one; the server after its file and its forward).
TEST_F(PhoneSessionTest, OpenStepsEndInTheOrderTheyDependOnEachOther) {
    open();
    ASSERT_TRUE(reports.waitFor(SessionState::connected));
    const OpenTimeline& timeline = session->openTimeline();
    for (std::size_t i = 0; i < kOpenStepCount; ++i)
        EXPECT_TRUE(timeline.at(static_cast<OpenStep>(i)))
            << openStepName(static_cast<OpenStep>(i));
    const std::pair<OpenStep, OpenStep> needs[] = {
        {OpenStep::outputReady, OpenStep::attemptStarted},
        {OpenStep::jarsRemoved, OpenStep::pushed},
        {OpenStep::settingsPrepared, OpenStep::serverStarted},
        {OpenStep::pushed, OpenStep::serverStarted},
        {OpenStep::forwarded, OpenStep::serverStarted},
        {OpenStep::serverStarted, OpenStep::videoConnected},
        {OpenStep::videoConnected, OpenStep::controlConnected},
        {OpenStep::controlConnected, OpenStep::headerRead},
        {OpenStep::headerRead, OpenStep::firstPacket},
        {OpenStep::firstPacket, OpenStep::firstDecoded},
        {OpenStep::firstDecoded, OpenStep::firstPresented},
    };
    for (const auto& [before, after] : needs) {
        EXPECT_LE(timeline.at(before).value_or(OpenTimeline::Clock::time_point::max()),
                  timeline.at(after).value_or(OpenTimeline::Clock::time_point::min()))
            << openStepName(before) << " / " << openStepName(after);
    }
    EXPECT_GE(timeline.connectTries(), 1);
    close();
}

TEST_F(PhoneSessionTest, UnpluggedPhoneReconnectsWhenItIsBack) {
    trackPresence();
    open();
    ASSERT_TRUE(reports.waitFor(SessionState::connected));
    const auto before = reports.all().size();
    ASSERT_TRUE(phone->command("unplug"));
    EXPECT_EQ(reports.waitFor(SessionState::reconnecting, before), "Teléfono desconectado");

    ASSERT_TRUE(phone->command("plug"));
    EXPECT_TRUE(reports.waitFor(SessionState::connected, before));
    close();
    tracker->stop();
}

TEST_F(PhoneSessionTest, KilledServerReconnects) {
    open();
    ASSERT_TRUE(reports.waitFor(SessionState::connected));
    const auto before = reports.all().size();
    ASSERT_TRUE(phone->command("kill-server"));
    EXPECT_EQ(reports.waitFor(SessionState::reconnecting, before), "Teléfono desconectado");
    EXPECT_TRUE(reports.waitFor(SessionState::connected, before));
    close();
}

TEST_F(PhoneSessionTest, H265RefusedByThePhoneFallsBackToH264Once) {
    ASSERT_TRUE(phone->command("no-hevc", {{"on", true}}));
    SessionOptions options;
    options.h265 = true;
    open(options);
    EXPECT_TRUE(reports.waitFor(SessionState::connected));
    EXPECT_FALSE(session->usesH265());
    EXPECT_EQ(window->all<test::SessionTestWindow::Notice>(),
              (std::vector<test::SessionTestWindow::Notice>{
                  {"Este equipo no admite H.265: se usa H.264."}}));
    close();
    // Exactly two server starts: the refused H.265 one, then one that names
    // no codec (the server's default, H.264).
    const QStringList starts = serverStarts();
    ASSERT_EQ(starts.size(), 2) << starts.join("\n").toStdString();
    EXPECT_TRUE(starts[0].contains("video_codec=h265")) << starts[0].toStdString();
    EXPECT_FALSE(starts[1].contains("video_codec")) << starts[1].toStdString();
}

// Resident memory of this process, in MiB.
long residentMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:"))
            return std::stol(line.substr(6)) / 1024;
    }
    return -1;
}

TEST_F(PhoneSessionTest, EndlessAnswerFromThePhoneEndsTheAttemptNotTheProgram) {
    ASSERT_TRUE(phone->command("endless-answer", {{"on", true}}));
    open();
    EXPECT_EQ(reports.waitFor(SessionState::reconnecting),
              "El teléfono respondió con demasiados datos");
    const auto before = reports.all().size();
    EXPECT_TRUE(reports.waitFor(SessionState::reconnecting, before)) << "it keeps retrying";
    EXPECT_LT(residentMiB(), 300);

    ASSERT_TRUE(phone->command("endless-answer", {{"on", false}}));
    EXPECT_TRUE(reports.waitFor(SessionState::connected, before));
    close();
}

}  // namespace
}  // namespace zelvo

namespace zelvo {
namespace {

// Sets an environment variable for one test ("" removes it) and puts the old
// value back.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        set(value.empty() ? std::nullopt : std::optional(value));
    }
    ~ScopedVariable() { set(old_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    void set(const std::optional<std::string>& value) {
        if (value)
            ::setenv(name_, value->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> old_;
};

std::string testServerArchive() {
    return platform::programDirectory() + "/zelvo-phone-sim-server.zip";
}

// A server file that cannot be run is never pushed: the session says why and
// waits, and once a good file is installed it connects, without a new session.
TEST_F(PhoneSessionTest, WithoutAUsableServerFileNothingIsPushedUntilOneIsInstalled) {
    if (QFileInfo::exists(QString::fromStdString(platform::programDirectory() + "/scrcpy-server")))
        GTEST_SKIP() << "this build ships a server file beside the program";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string text = folder.filePath("notas.txt").toStdString();
    std::ofstream(text) << "no soy un servidor\n";
    // A zip archive, but of something else: a text file inside.
    const std::string otherZip = folder.filePath("otro.zip").toStdString();
    ASSERT_EQ(QProcess::execute("zip", {"-q", "-j", QString::fromStdString(otherZip),
                                        QString::fromStdString(text)}),
              0);
    const struct {
        std::string file;  // "" no file anywhere
        std::string said;
    } cases[] = {
        {"", "Falta el servidor del teléfono."},
        {text, "El archivo no es un servidor del teléfono: no es un archivo zip."},
        {otherZip, "El archivo no es un servidor del teléfono: no contiene classes.dex."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        QTemporaryDir dataHome;
        const ScopedVariable data("XDG_DATA_HOME", dataHome.path().toStdString());
        const ScopedVariable testServer(server::kTestServerVariable, c.file);
        const std::size_t before = reports.all().size();
        const int pushes = servicesAsked("sync:");
        const auto starts = serverStarts().size();
        open();
        EXPECT_EQ(reports.waitFor(SessionState::serverUnusable, before), c.said);
        EXPECT_EQ(window->all<test::SessionTestWindow::ServerProblem>().back().why, c.said);
        EXPECT_EQ(servicesAsked("sync:"), pushes);
        EXPECT_EQ(serverStarts().size(), starts);

        // The good file, chosen now, is checked, copied and used.
        const auto installed = server::installServerFile(testServerArchive());
        ASSERT_TRUE(installed) << installed.error();
        const std::string kept = dataHome.filePath("zelvo-mirror/scrcpy-server").toStdString();
        EXPECT_EQ(installed->path, kept);
        namespace fs = std::filesystem;
        EXPECT_EQ(fs::status(kept).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                      fs::perms::group_read |
                                                      fs::perms::others_read);
        EXPECT_EQ(QDir(dataHome.filePath("zelvo-mirror")).entryList(QDir::Files),
                  QStringList{"scrcpy-server"});  // no temporary left
        session->serverFileInstalled();
        EXPECT_TRUE(reports.waitFor(SessionState::connected, before));
        EXPECT_EQ(window->all<test::SessionTestWindow::ServerProblem>().back().why, "");
        close();
    }
}

// A file that passes the check but that the phone cannot run: its
// app_process fails, the session shows the first error line it wrote under
// the failure text, and stops after a few attempts instead of looping.
TEST_F(PhoneSessionTest, AServerThePhoneRefusesIsSaidWithItsErrorLineAndNotRetriedForever) {
    QTemporaryDir folder;
    const QString dex = folder.filePath("classes.dex");
    std::ofstream(dex.toStdString()) << "dex\n035";  // not a dex the runtime can open
    const QString archive = folder.filePath("viejo.jar");
    ASSERT_EQ(QProcess::execute("zip", {"-q", "-j", archive, dex}), 0);
    const ScopedVariable testServer(server::kTestServerVariable, archive.toStdString());

    open();
    const auto said = reports.waitFor(SessionState::serverUnusable);
    ASSERT_TRUE(said);
    EXPECT_TRUE(
        said->starts_with("El teléfono cerró el servidor de video\nException in thread "
                          "\"main\" java.lang.ClassNotFoundException"))
        << *said;
    EXPECT_EQ(serverStarts().size(), 3);
    close();
    // Nothing between the final state and the end: no further attempt.
    const auto all = reports.all();
    ASSERT_GE(all.size(), 2U);
    EXPECT_EQ(all[all.size() - 2].state, SessionState::serverUnusable);
    EXPECT_EQ(all.back().state, SessionState::closed);
    EXPECT_EQ(serverStarts().size(), 3);
}

}  // namespace
}  // namespace zelvo
