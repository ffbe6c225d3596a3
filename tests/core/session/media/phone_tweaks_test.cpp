// Rotation, stay-awake and show-touches against a scripted phone: which adb
// commands go out, what the restore files hold, and what the user is told.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "core/session/tweaks/phone_rotation.h"
#include "core/session/tweaks/stay_awake.h"
#include "core/session/tweaks/touches_toggle.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

// A phone that answers adb commands from a table and logs them. Its picture
// turns when it is locked to the other orientation, unless it refuses.
class ScriptedPhone {
  public:
    std::map<std::string, std::string> answers;
    bool refusesRotation = false;
    std::atomic<int> rotateMessages{0};

    PhoneCommand command() {
        return [this](std::string_view command) {
            std::lock_guard guard(mutex_);
            log_.emplace_back(command);
            if (command.starts_with("wm user-rotation lock ") && !refusesRotation) {
                const bool landscape = command.back() == '1' || command.back() == '3';
                picture_ = landscape ? PictureSize{800, 360} : PictureSize{360, 800};
            }
            const auto answer = answers.find(std::string(command));
            return answer == answers.end() ? std::string() : answer->second;
        };
    }
    PictureSize picture() {
        std::lock_guard guard(mutex_);
        return picture_;
    }
    std::vector<std::string> log() {
        std::lock_guard guard(mutex_);
        return log_;
    }
    void clearLog() {
        std::lock_guard guard(mutex_);
        log_.clear();
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> log_;
    PictureSize picture_{360, 800};
};

class TweaksTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(config.isValid());
        previous = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", previous); }

    std::string fileText(const std::string& name) {
        std::ifstream file(
            config.filePath("Zelvo Mirror/" + QString::fromStdString(name)).toStdString());
        if (!file)
            return "<none>";
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
    void writeFile(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(config.filePath("Zelvo Mirror").toStdString());
        std::ofstream(config.filePath("Zelvo Mirror/" + QString::fromStdString(name)).toStdString())
            << text;
    }

    QTemporaryDir config;
    QByteArray previous;
    ScriptedPhone phone;
};

class RotationTest : public TweaksTest {
  protected:
    // Lets a turn run to its end (stop() would cut it short).
    static void finish(PhoneRotation& rotation) {
        for (int i = 0; i < 400 && rotation.busy(); ++i)
            std::this_thread::sleep_for(10ms);
        rotation.stop();
    }

    std::unique_ptr<PhoneRotation> make(const std::string& serial = "127.0.0.1:5555") {
        return std::make_unique<PhoneRotation>(
            serial, PhoneRotation::Hooks{
                        .adb = phone.command(),
                        .shownFrameSize = [this] { return phone.picture(); },
                        .rotateDevice = [this] { ++phone.rotateMessages; },
                        .notice =
                            [this](std::string text) {
                                std::lock_guard guard(mutex);
                                notices.push_back(std::move(text));
                            },
                    });
    }
    std::vector<std::string> shownNotices() {
        std::lock_guard guard(mutex);
        return notices;
    }

    std::mutex mutex;
    std::vector<std::string> notices;
};

constexpr const char* kRefused = "Esta app no permite girar. ";
constexpr const char* kAutoOff =
    "El giro automático está apagado: actívalo en el teléfono para que gire solo.";

TEST_F(RotationTest, TurnsAndTellsWhatTheModeAndTheAppAllowed) {
    const struct {
        const char* mode;
        bool refuses;
        std::vector<std::string> notices;
    } cases[] = {
        {"free", false, {}},
        {"free", true, {kRefused}},
        {"lock 0", false, {kAutoOff}},
        {"lock 2", true, {std::string(kRefused) + kAutoOff}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        notices.clear();
        phone.clearLog();
        phone.answers["wm user-rotation"] = std::string(c.mode) + "\n";
        phone.refusesRotation = c.refuses;
        auto rotation = make();
        ASSERT_TRUE(rotation->turn());
        finish(*rotation);
        EXPECT_EQ(shownNotices(), c.notices);
        const auto log = phone.log();
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[1], "wm user-rotation lock 1");  // portrait now: to landscape
        EXPECT_EQ(fileText("giro-1270015555.txt"), c.mode);
        // The end of the connection puts the phone's own mode back.
        rotation->restore();
        EXPECT_EQ(phone.log().back(), std::string("wm user-rotation ") + c.mode);
        EXPECT_EQ(fileText("giro-1270015555.txt"), "<none>");
        if (!c.refuses)
            phone.command()("wm user-rotation lock 0");  // back to portrait
    }
}

TEST_F(RotationTest, ALandscapePictureIsTurnedToPortraitAndTheFirstModeIsKept) {
    phone.answers["wm user-rotation"] = "lock 2";
    phone.command()("wm user-rotation lock 1");
    auto rotation = make();
    ASSERT_TRUE(rotation->turn());
    finish(*rotation);
    phone.answers["wm user-rotation"] = "lock 0";  // what our turn left
    ASSERT_TRUE(rotation->turn());
    finish(*rotation);
    const auto log = phone.log();
    EXPECT_EQ(log[2], "wm user-rotation lock 0");
    EXPECT_EQ(log[4], "wm user-rotation lock 1");
    EXPECT_EQ(fileText("giro-1270015555.txt"), "lock 2");
}

TEST_F(RotationTest, AnUnknownAnswerSendsTheRotateMessage) {
    for (const char* answer : {"", "locked", "lock 4", "lock 10", "sh: wm: not found"}) {
        phone.answers["wm user-rotation"] = answer;
        auto rotation = make();
        ASSERT_TRUE(rotation->turn());
        finish(*rotation);
    }
    EXPECT_EQ(phone.rotateMessages.load(), 5);
    EXPECT_TRUE(shownNotices().empty());
    EXPECT_EQ(fileText("giro-1270015555.txt"), "<none>");
}

TEST_F(RotationTest, ARequestWhileTurningIsDropped) {
    phone.answers["wm user-rotation"] = "free";
    phone.refusesRotation = true;  // the turn waits its full 2 s
    auto rotation = make();
    ASSERT_TRUE(rotation->turn());
    EXPECT_FALSE(rotation->turn());
    rotation->stop();  // the mirror closes mid-turn: no notice for nobody
    EXPECT_TRUE(shownNotices().empty());
    EXPECT_TRUE(rotation->turn());
}

TEST_F(RotationTest, TheNextConnectionRepairsFromTheFileAndIgnoresJunk) {
    writeFile("giro-emulator5554.txt", "lock 2");
    make("emulator-5554")->restore();
    EXPECT_EQ(phone.log(), std::vector<std::string>{"wm user-rotation lock 2"});
    EXPECT_EQ(fileText("giro-emulator5554.txt"), "<none>");

    phone.clearLog();
    for (const char* junk : {"lock 7", "free\nlock 1", "freeze", "", "lock 2 "}) {
        writeFile("giro-emulator5554.txt", junk);
        make("emulator-5554")->restore();
    }
    // "free\nlock 1": the first line is a mode.
    EXPECT_EQ(phone.log(), std::vector<std::string>{"wm user-rotation free"});
}

class StayAwakeTest : public TweaksTest {
  protected:
    void SetUp() override {
        TweaksTest::SetUp();
        phone.answers["getprop ro.serialno"] = "R58M-12:AB\n";
    }
    static constexpr const char* kFile = "despierto-R58M12AB.txt";
    static constexpr const char* kGet = "settings get global stay_on_while_plugged_in";
};

TEST_F(StayAwakeTest, KeepsTheOriginalAndPutsItBack) {
    const struct {
        const char* answer;
        bool keepAwake;
        const char* file;  // after prepare
    } cases[] = {
        {"2\n", true, "2"},       {"null\n", true, "0"}, {"15", true, "15"},
        {"2\n", false, "<none>"}, {"", true, "<none>"},  {"abc", true, "<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        phone.clearLog();
        phone.answers[kGet] = c.answer;
        StayAwake stay(phone.command());
        stay.prepare(c.keepAwake);
        EXPECT_EQ(fileText(kFile), c.file);
        phone.answers[kGet] = std::string(c.file) + "\n";  // the phone takes the value
        stay.restore();
        EXPECT_EQ(fileText(kFile), "<none>");
        if (std::string(c.file) != "<none>")
            EXPECT_EQ(phone.log().end()[-2],
                      std::string("settings put global stay_on_while_plugged_in ") + c.file);
        else if (c.keepAwake)
            EXPECT_EQ(phone.log().back(), kGet);  // nothing put back
        else                                      // the setting is neither read nor put back
            EXPECT_EQ(phone.log(), std::vector<std::string>{"getprop ro.serialno"});
    }
}

TEST_F(StayAwakeTest, AValueLeftByAKilledRunIsPutBackAtTheNextStart) {
    writeFile(kFile, "15");
    phone.answers[kGet] = "2";
    StayAwake stay(phone.command());
    stay.prepare(true);
    EXPECT_EQ(phone.log().back(), "settings put global stay_on_while_plugged_in 15");
    EXPECT_EQ(fileText(kFile), "15");
    // A phone that does not take the value keeps the file for next time.
    stay.restore();
    EXPECT_EQ(fileText(kFile), "15");
}

TEST_F(StayAwakeTest, JunkInTheFileIsIgnored) {
    for (const char* junk : {"x", "123", "1a", "", " 5"}) {
        writeFile(kFile, junk);
        phone.clearLog();
        phone.answers[kGet] = "0";
        StayAwake stay(phone.command());
        stay.prepare(true);
        EXPECT_EQ(phone.log().back(), kGet) << junk;  // nothing put from the file
        EXPECT_EQ(fileText(kFile), "0");
    }
}

TEST_F(StayAwakeTest, APhoneWithoutSerialNumberUsesNoFile) {
    phone.answers["getprop ro.serialno"] = "\n";
    phone.answers[kGet] = "3";
    StayAwake stay(phone.command());
    stay.prepare(true);
    stay.restore();
    EXPECT_EQ(phone.log(), std::vector<std::string>{"getprop ro.serialno"});
}

TEST_F(TweaksTest, TouchesToggleFlipsTheOptionAndThePhoneOncePerPress) {
    std::atomic<bool> shown{false};
    std::vector<bool> changes;
    std::atomic<bool> slow{true};
    auto toggle = std::make_unique<TouchesToggle>(
        [&](std::string_view command) {
            while (slow)
                std::this_thread::sleep_for(1ms);
            return phone.command()(command);
        },
        [&](bool now) { changes.push_back(now); });
    EXPECT_TRUE(toggle->toggle(shown));
    EXPECT_FALSE(toggle->toggle(shown));  // busy: dropped
    slow = false;
    bool again = false;
    for (int i = 0; i < 500 && !again; ++i) {
        std::this_thread::sleep_for(2ms);
        again = toggle->toggle(shown);
    }
    EXPECT_TRUE(again);
    toggle.reset();  // joins the last command
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    EXPECT_FALSE(shown.load());
    EXPECT_EQ(phone.log(), (std::vector<std::string>{"settings put system show_touches 1",
                                                     "settings put system show_touches 0"}));
}

}  // namespace
}  // namespace zelvo
