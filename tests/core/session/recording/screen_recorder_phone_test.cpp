// Recordings of a whole session against a simulated phone behind the real
// adb server: the sound server is started and stopped, the reports arrive
// in order, and ffprobe reads every file written. No display: frames go to
// a null sink, and any logged warning fails the test.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "core/adb/device_tracker.h"
#include "core/platform/process.h"
#include "core/platform/program_directory.h"
#include "core/platform/socket.h"
#include "core/session/mirror_session.h"
#include "core/session/recording/recording_server.h"
#include "tests/core/session/recording/media_probe.h"
#include "tests/core/session/session_test_window.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class RecordingPhoneTest : public ::testing::Test {
  protected:
    void TearDown() override {
        close();
        if (tracker)
            tracker->stop();
        if (!folder.empty())
            fs::remove_all(folder);
    }

    void startPhone(std::vector<std::string> extraArgs = {}) {
        test::PhoneSim::Options options;
        options.screen = "360x800";
        options.extraArgs = std::move(extraArgs);
        phone = std::make_unique<test::PhoneSim>(adb, options);
        ASSERT_TRUE(phone->start());
        folder = fs::temp_directory_path() /
                 ("zelvo-rec-phone-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
    }

    void open(SessionOptions options = {}, bool mkv = false) {
        std::lock_guard lock(mutex);
        session = std::make_unique<MirrorSession>(
            phone->serial(), "Pixel Sim", options,
            [this](const std::string&, SessionReport report) {
                std::lock_guard inner(reportsMutex);
                reports.push_back(std::move(report));
            },
            [this](PhoneWindowHost&) {
                auto made = std::make_unique<test::SessionTestWindow>();
                window = made.get();
                return made;
            });
        session->setRecordingSettings({folder.string(), mkv});
    }

    void openConnected(SessionOptions options = {}, bool mkv = false) {
        open(options, mkv);
        ASSERT_TRUE(waitForState(SessionState::connected));
        ASSERT_TRUE(test::waitUntil([&] { return session->shownFrameSize().width > 0; }));
    }

    // The session's presence follows adb's device list, as the plug-in does it.
    // As in the program, mirrors open only once the tracker has delivered its
    // first list: before it, the tracker removes forwards earlier runs left
    // behind, which would include a new session's own.
    void trackPresence() {
        tracker = std::make_unique<DeviceTracker>([this](DeviceList list) {
            bool present = false;
            for (const auto& device : list)
                present |= device.serial == phone->serial() && device.state == "device";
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

    void close() {
        std::unique_ptr<MirrorSession> ending;
        {
            std::lock_guard lock(mutex);
            ending = std::move(session);
        }
        ending.reset();
    }

    std::vector<SessionReport> all() {
        std::lock_guard lock(reportsMutex);
        return reports;
    }

    // The recording reports as the channel words them: "preparando",
    // "archivo:/path", ...
    std::vector<std::string> recordingWords() {
        static const char* const words[] = {"preparando", "grabando", "grabando_sin_audio",
                                            "fin",        "archivo",  "error"};
        std::vector<std::string> found;
        for (const SessionReport& report : all()) {
            if (const auto* r = std::get_if<RecordingReport>(&report)) {
                std::string word = words[static_cast<int>(r->stage)];
                found.push_back(r->detail.empty() ? word : word + ":" + r->detail);
            }
        }
        return found;
    }

    bool waitForState(SessionState state, std::chrono::milliseconds timeout = 20s) {
        return test::waitUntil(
            [&] {
                for (const SessionReport& report : all()) {
                    const auto* s = std::get_if<SessionStateReport>(&report);
                    if (s && s->state == state)
                        return true;
                }
                return false;
            },
            timeout);
    }

    bool waitForWord(const std::string& prefix, std::chrono::milliseconds timeout = 20s) {
        return test::waitUntil(
            [&] {
                for (const std::string& word : recordingWords()) {
                    if (word.starts_with(prefix))
                        return true;
                }
                return false;
            },
            timeout);
    }

    // Starts a recording and waits until it writes.
    void record(const std::string& expected = "grabando") {
        session->record(true);
        ASSERT_TRUE(waitForWord("grabando")) << testing::PrintToString(recordingWords());
        EXPECT_EQ(recordingWords().at(1), expected);
    }

    // Stops the recording and returns the files it reported.
    std::vector<std::string> stopRecording() {
        session->record(false);
        EXPECT_TRUE(waitForWord("fin"));
        std::vector<std::string> files;
        for (const std::string& word : recordingWords()) {
            if (word.starts_with("archivo:"))
                files.push_back(word.substr(8));
        }
        return files;
    }

    // The sound servers the phone was asked to run (video=false), in order.
    QStringList soundServerStarts() {
        QStringList starts;
        for (const QJsonValue& event : phone->events()) {
            const QString service = event["service"].toString();
            if (event["type"] == "service" && service.contains("app_process") &&
                service.contains("video=false"))
                starts << service;
        }
        return starts;
    }

    int resetVideoCount() {
        int count = 0;
        for (const QJsonValue& event : phone->events())
            count += event["msg"].toString() == "reset_video" ? 1 : 0;
        return count;
    }

    // The phone's show_touches setting, as its shell prints it.
    QString showTouches() {
        return QString::fromStdString(phone->shell("settings get system show_touches").output)
            .trimmed();
    }

    test::IsolatedAdbServer adb;
    std::unique_ptr<test::PhoneSim> phone;
    fs::path folder;
    std::mutex mutex;     // session (the tracker reaches it from its thread)
    bool listed = false;  // the tracker delivered a list (under mutex)
    std::unique_ptr<MirrorSession> session;
    std::unique_ptr<DeviceTracker> tracker;
    test::SessionTestWindow* window = nullptr;
    std::mutex reportsMutex;
    std::vector<SessionReport> reports;
};

struct RecordCase {
    bool mkv;
    bool h265;
    const char* extension;
    const char* codec;
    const char* tag;
};

class RecordingFormatsTest : public RecordingPhoneTest,
                             public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecordingFormatsTest, RecordsTheScreenAndTheSoundAndReportsInOrder) {
    const RecordCase c = GetParam();
    startPhone();
    SessionOptions options;
    options.h265 = c.h265;
    openConnected(options, c.mkv);
    record();
    EXPECT_EQ(showTouches(), "1");  // the sound server shows touches while it runs
    std::this_thread::sleep_for(2s);
    const auto files = stopRecording();

    const auto words = recordingWords();
    ASSERT_EQ(words.size(), 4U) << testing::PrintToString(words);
    EXPECT_EQ(words[0], "preparando");
    EXPECT_EQ(words[1], "grabando");
    EXPECT_EQ(words[3], "fin");
    ASSERT_EQ(files.size(), 1U);
    const std::string name = fs::path(files[0]).filename().string();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d\\") +
                                   c.extension + "$")
                    .match(QString::fromStdString(name))
                    .hasMatch())
        << name;
    EXPECT_EQ(fs::path(files[0]).parent_path(), folder);

    const test::ProbedFile file = test::probeFile(files[0]);
    ASSERT_EQ(file.streams.size(), 2U);
    EXPECT_EQ(file.streams[0].codec, c.codec);
    EXPECT_EQ(file.streams[0].tag, c.tag);
    EXPECT_EQ(file.streams[0].width, 360);
    EXPECT_EQ(file.streams[0].height, 800);
    EXPECT_EQ(file.streams[1].codec, "aac");
    EXPECT_EQ(file.streams[1].sampleRate, 48000);
    EXPECT_EQ(file.streams[1].channels, 2);
    EXPECT_GT(file.times(1).size(), 40U);  // well over a second of sound
    EXPECT_NEAR(file.duration, 2.0, 1.0);

    // API 34: the sound is copied without muting the phone.
    const QStringList servers = soundServerStarts();
    ASSERT_EQ(servers.size(), 1);
    EXPECT_TRUE(servers[0].contains("audio_source=playback audio_dup=true"));
    // The window followed: preparing, recording, saving, idle.
    std::vector<RecordingPhase> phases;
    for (const RecordingStatus& status : window->all<RecordingStatus>()) {
        if (phases.empty() || phases.back() != status.phase)
            phases.push_back(status.phase);
    }
    EXPECT_EQ(phases,
              (std::vector<RecordingPhase>{RecordingPhase::Preparing, RecordingPhase::Recording,
                                           RecordingPhase::Saving, RecordingPhase::Idle}));
    EXPECT_TRUE(test::waitUntil([&] { return showTouches() == "0"; })) << "touches put back";
}

INSTANTIATE_TEST_SUITE_P(Formats, RecordingFormatsTest,
                         ::testing::Values(RecordCase{false, false, ".mp4", "h264", "avc1"},
                                           RecordCase{true, false, ".mkv", "h264", "[0][0][0][0]"},
                                           RecordCase{false, true, ".mp4", "hevc", "hvc1"}),
                         [](const auto& testCase) {
                             return std::string(testCase.param.extension + 1) + "_" +
                                    testCase.param.codec;
                         });

TEST_F(RecordingPhoneTest, Android10RecordsVideoOnly) {
    startPhone({"--sdk", "29", "--android", "10"});
    openConnected();
    record("grabando");
    std::this_thread::sleep_for(1s);
    const auto files = stopRecording();
    ASSERT_EQ(files.size(), 1U);
    const auto file = test::probeFile(files[0]);
    ASSERT_EQ(file.streams.size(), 1U);
    EXPECT_EQ(file.streams[0].type, "video");
    // Touches were off: a server without sound still runs to show them.
    const QStringList servers = soundServerStarts();
    ASSERT_EQ(servers.size(), 1);
    EXPECT_TRUE(servers[0].contains(" audio=false ")) << servers[0].toStdString();
}

TEST_F(RecordingPhoneTest, TouchesAlreadyShownAndNoSoundStartNoServer) {
    startPhone();
    ASSERT_EQ(phone->shell("settings put system show_touches 1").exitCode, 0);
    SessionOptions options;
    options.live.audio = false;
    openConnected(options);
    record("grabando");
    std::this_thread::sleep_for(1s);
    const auto files = stopRecording();
    EXPECT_EQ(files.size(), 1U);
    EXPECT_TRUE(soundServerStarts().isEmpty());
    EXPECT_EQ(showTouches(), "1");
}

// The live options turning the touches off during a recording do what the
// toolbar's button does, and the phone's own setting (on before the
// recording) is put back when it ends.
TEST_F(RecordingPhoneTest, TouchesTurnedOffDuringARecordingComeBackAfterIt) {
    startPhone();
    ASSERT_EQ(phone->shell("settings put system show_touches 1").exitCode, 0);
    SessionOptions options;
    options.live.audio = false;
    openConnected(options);
    record("grabando");
    LiveOptions live = options.live;
    live.showTouches = false;
    session->setLiveOptions(live);
    EXPECT_TRUE(test::waitUntil([&] { return showTouches() == "0"; }));
    EXPECT_EQ(stopRecording().size(), 1U);
    EXPECT_EQ(showTouches(), "1");
}

TEST_F(RecordingPhoneTest, ASoundServerThatFailsRecordsWithoutSound) {
    startPhone();
    openConnected();
    // The second server cannot be pushed, so it never starts.
    ASSERT_TRUE(phone->command("read-only", {{"path", "/data/local/tmp"}}));
    record("grabando_sin_audio");
    std::this_thread::sleep_for(1s);
    const auto files = stopRecording();
    ASSERT_EQ(files.size(), 1U);
    const auto file = test::probeFile(files[0]);
    ASSERT_EQ(file.streams.size(), 1U);
    EXPECT_EQ(file.streams[0].type, "video");
}

TEST_F(RecordingPhoneTest, APauseIsCutOutAndResumingAsksForAKeyFrame) {
    startPhone();
    openConnected();
    record();
    std::this_thread::sleep_for(1500ms);
    session->runToolbarAction(ToolbarAction::RecordPause);
    EXPECT_EQ(window->all<RecordingStatus>().back().phase, RecordingPhase::Paused);
    const int resetsBefore = resetVideoCount();
    const int secondsAtPause = window->all<RecordingStatus>().back().seconds;
    std::this_thread::sleep_for(4s);
    session->runToolbarAction(ToolbarAction::RecordPause);
    EXPECT_EQ(window->all<RecordingStatus>().back().phase, RecordingPhase::Recording);
    EXPECT_TRUE(test::waitUntil([&] { return resetVideoCount() > resetsBefore; }));
    std::this_thread::sleep_for(1500ms);
    const auto files = stopRecording();

    ASSERT_EQ(files.size(), 1U);
    const auto file = test::probeFile(files[0]);
    const auto times = file.times(0);
    ASSERT_GT(times.size(), 20U);
    double largestGap = 0;
    for (std::size_t i = 1; i < times.size(); ++i) {
        EXPECT_GE(times[i] - times[i - 1], 0.0);
        largestGap = std::max(largestGap, times[i] - times[i - 1]);
    }
    EXPECT_LT(largestGap, 1.0) << "the 4 s pause shows in the file";
    EXPECT_NEAR(file.duration, 3.0, 1.0);
    EXPECT_LE(secondsAtPause, 2);
}

TEST_F(RecordingPhoneTest, TurningThePhoneContinuesInPartTwoFromZero) {
    startPhone();
    openConnected();
    // Copies of this minute's first name exist already.
    while (std::time(nullptr) % 60 >= 50)
        std::this_thread::sleep_for(1s);
    fs::create_directories(folder);
    const std::string stamp = (folder / recording::fileStamp()).string();
    std::ofstream(stamp + ".mp4") << "x";
    std::ofstream(stamp + " (2).mp4") << "x";
    record();
    std::this_thread::sleep_for(1s);
    ASSERT_EQ(phone->shell("wm user-rotation lock 1").exitCode, 0);
    ASSERT_TRUE(test::waitUntil([&] { return session->shownFrameSize().width == 800; }));
    std::this_thread::sleep_for(1s);
    const auto files = stopRecording();

    ASSERT_EQ(files, (std::vector<std::string>{stamp + " (3).mp4", stamp + " parte 2.mp4"}));
    const auto first = test::probeFile(files[0]);
    const auto second = test::probeFile(files[1]);
    ASSERT_TRUE(first.readable && second.readable);
    EXPECT_EQ(first.streams[0].width, 360);
    EXPECT_EQ(second.streams[0].width, 800);
    EXPECT_EQ(second.streams[0].height, 360);
    ASSERT_FALSE(second.times(0).empty());
    EXPECT_DOUBLE_EQ(second.times(0).front(), 0.0);
}

TEST_F(RecordingPhoneTest, UnpluggingFinishesTheFileBeforeReconnecting) {
    startPhone();
    trackPresence();
    openConnected();
    record();
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(phone->command("unplug"));
    ASSERT_TRUE(waitForWord("fin"));
    ASSERT_TRUE(waitForState(SessionState::reconnecting));
    // In the order the plug-in sends them: the file, the end, then the loss.
    std::vector<std::string> order;
    for (const SessionReport& report : all()) {
        if (const auto* r = std::get_if<RecordingReport>(&report)) {
            if (r->stage == RecordingState::saved || r->stage == RecordingState::finished)
                order.push_back(r->stage == RecordingState::saved ? "archivo" : "fin");
        } else if (const auto* s = std::get_if<SessionStateReport>(&report)) {
            if (s->state == SessionState::reconnecting)
                order.push_back("reconectando");
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"archivo", "fin", "reconectando"}));
    const auto words = recordingWords();
    const auto file = test::probeFile(words[2].substr(8));
    EXPECT_TRUE(file.readable);
    ASSERT_TRUE(phone->command("plug"));
}

TEST_F(RecordingPhoneTest, NoFolderEndsWithoutAFile) {
    startPhone();
    openConnected();
    // Neither the chosen folder nor the default one can be made.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string savedConfig = config ? config : "";
    ::setenv("HOME", "/proc/zelvo-no-home", 1);
    ::setenv("XDG_CONFIG_HOME", "/proc/zelvo-no-home", 1);
    session->setRecordingSettings({"/proc/zelvo-no-folder/grabaciones", false});
    session->record(true);
    EXPECT_TRUE(waitForWord("fin"));
    ::setenv("HOME", home.c_str(), 1);
    if (config)
        ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(recordingWords(), (std::vector<std::string>{"preparando", "fin"}));
    EXPECT_FALSE(fs::exists("/proc/zelvo-no-folder"));
}

TEST_F(RecordingPhoneTest, AProgramKilledWhileRecordingLeavesAPlayableFile) {
    startPhone();
    fs::create_directories(folder);
    platform::SpawnOptions spawn;
    spawn.argv = {platform::programDirectory() + "/record_until_killed", phone->serial(),
                  folder.string()};
    spawn.wantStdout = true;
    auto program = platform::spawnProcess(spawn);
    ASSERT_TRUE(program);
    // It prints "grabando" once the file is being written.
    const int out = program->stdoutRead().get();
    ASSERT_TRUE(platform::waitReadable(out, 30s));
    char line[16] = {};
    ASSERT_GT(::read(out, line, sizeof line - 1), 0);
    ASSERT_EQ(std::string(line), "grabando\n");
    const auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(5s);
    program->kill();
    const double recorded =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1U);
    EXPECT_EQ(files[0].extension(), ".mp4");
    const auto file = test::probeFile(files[0].string());
    ASSERT_TRUE(file.readable);
    EXPECT_NEAR(file.duration, recorded, 2.5);
}

}  // namespace
}  // namespace zelvo
