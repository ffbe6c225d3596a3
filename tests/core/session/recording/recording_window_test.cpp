// A recording started and steered from the phone window itself: its record
// button, its pause and stop buttons and the record shortcut, with the real
// session, window and simulated phone. The recording bar is grabbed at each
// phase into the screenshots folder.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QTest>
#include <filesystem>
#include <mutex>

#include "core/session/mirror_session.h"
#include "core/window/phone_session_window.h"
#include "core/window/phone_window.h"
#include "core/window/toolbar_buttons.h"
#include "tests/core/session/recording/media_probe.h"
#include "tests/support/phone_sim.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class RecordingWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::PhoneSim::Options options;
        options.screen = "360x800";
        phone = std::make_unique<test::PhoneSim>(adb, options);
        ASSERT_TRUE(phone->start());
        folder = fs::temp_directory_path() /
                 ("zelvo-rec-window-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        session = std::make_unique<MirrorSession>(
            phone->serial(), "Pixel Sim", SessionOptions{},
            [this](const std::string&, SessionReport report) {
                std::lock_guard lock(mutex);
                if (const auto* r = std::get_if<RecordingReport>(&report)) {
                    if (r->stage == RecordingState::saved)
                        files.push_back(r->detail);
                } else if (const auto* s = std::get_if<SessionStateReport>(&report)) {
                    connected = connected || s->state == SessionState::connected;
                }
            },
            [this](PhoneWindowHost& host) {
                auto made = std::make_unique<PhoneSessionWindow>(host);
                phoneWindow = &made->window();
                return made;
            });
        session->setRecordingSettings({folder.string(), false});
        ASSERT_TRUE(waitFor([&] {
            std::lock_guard lock(mutex);
            return connected && session->shownFrameSize().width > 0;
        }));
    }

    void TearDown() override {
        session.reset();
        fs::remove_all(folder);
    }

    PhoneWindow& window() { return *phoneWindow; }
    int phase() { return window().chromeState().recordingState; }

    static bool waitFor(const std::function<bool()>& condition,
                        std::chrono::milliseconds timeout = 20s) {
        return QTest::qWaitFor(condition, static_cast<int>(timeout.count()));
    }

    // Polls often enough to see short phases (preparing, saving).
    bool waitForPhase(RecordingPhase wanted) {
        return QTest::qWaitFor([&] { return phase() == static_cast<int>(wanted); }, 20000);
    }

    QPoint buttonCentre(int id, bool inRecordingBar = false) {
        for (const ToolbarButton& b : window().chromeLayout().buttons) {
            if (b.id == id && b.inRecordingBar == inRecordingBar) {
                const double s = window().chromeLayout().scale;
                return QPoint(static_cast<int>((b.rect.left + b.rect.right) / 2 / s),
                              static_cast<int>((b.rect.top + b.rect.bottom) / 2 / s));
            }
        }
        ADD_FAILURE() << "no button " << id;
        return {};
    }
    bool hasButton(int id) {
        for (const ToolbarButton& b : window().chromeLayout().buttons) {
            if (b.id == id && !b.inRecordingBar)
                return true;
        }
        return false;
    }
    void click(int id, bool inRecordingBar = false) {
        QTest::mouseClick(&window(), Qt::LeftButton, {}, buttonCentre(id, inRecordingBar));
    }
    void pressRecordShortcut() {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_R, Qt::ControlModifier, "r");
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_R, Qt::ControlModifier, "r");
        QCoreApplication::sendEvent(&window(), &press);
        QCoreApplication::sendEvent(&window(), &release);
    }

    QImage grab(const QString& name) {
        const QImage image = window().grab().toImage();
        QDir().mkpath(QStringLiteral(ZELVO_SCREENSHOT_DIR));
        EXPECT_TRUE(image.save(QStringLiteral(ZELVO_SCREENSHOT_DIR "/") + name));
        return image;
    }
    // The recording bar's dot, in device pixels.
    QColor barDot(const QImage& image) {
        const double s = window().chromeLayout().scale;
        return image.pixelColor(static_cast<int>(19 * s), static_cast<int>(60 * s));
    }

    std::vector<std::string> savedFiles() {
        std::lock_guard lock(mutex);
        return files;
    }

    test::IsolatedAdbServer adb;
    std::unique_ptr<test::PhoneSim> phone;
    fs::path folder;
    std::unique_ptr<MirrorSession> session;
    PhoneWindow* phoneWindow = nullptr;  // owned by the session
    std::mutex mutex;
    bool connected = false;
    std::vector<std::string> files;
};

TEST_F(RecordingWindowTest, TheToolbarRecordsAndTheBarShowsEachPhase) {
    ASSERT_TRUE(hasButton(kButtonRecord));
    click(kButtonRecord);
    ASSERT_TRUE(waitForPhase(RecordingPhase::Preparing));
    grab("recording_bar_preparing.png");

    ASSERT_TRUE(
        waitFor([&] { return phase() == 2 && window().chromeState().recordingSeconds >= 2; }));
    const QImage recording = grab("recording_bar_rec.png");
    EXPECT_EQ(barDot(recording), QColor(0xFF, 0x5A, 0x5F));
    // The toolbar swapped the record button for stop and pause.
    EXPECT_FALSE(hasButton(kButtonRecord));
    EXPECT_TRUE(hasButton(kButtonStopRecording));
    EXPECT_TRUE(hasButton(kButtonPause));

    click(kButtonPause);
    ASSERT_TRUE(waitForPhase(RecordingPhase::Paused));
    const int pausedAt = window().chromeState().recordingSeconds;
    QTest::qWait(1500);
    const QImage paused = grab("recording_bar_paused.png");
    EXPECT_EQ(barDot(paused), QColor(0x7A, 0x35, 0x38));
    EXPECT_EQ(window().chromeState().recordingSeconds, pausedAt);

    click(kButtonPause);
    ASSERT_TRUE(waitForPhase(RecordingPhase::Recording));
    click(kButtonStopRecording, true);  // the recording bar's "Detener"
    ASSERT_TRUE(waitForPhase(RecordingPhase::Saving));
    grab("recording_bar_saving.png");
    ASSERT_TRUE(waitForPhase(RecordingPhase::Idle));
    EXPECT_TRUE(hasButton(kButtonRecord));

    ASSERT_TRUE(waitFor([&] { return savedFiles().size() == 1; }));
    const auto file = test::probeFile(savedFiles()[0]);
    ASSERT_TRUE(file.readable);
    EXPECT_EQ(file.streams[0].width, 360);
}

TEST_F(RecordingWindowTest, TheRecordShortcutStartsAndStops) {
    pressRecordShortcut();
    ASSERT_TRUE(
        waitFor([&] { return phase() == 2 && window().chromeState().recordingSeconds >= 1; }));
    pressRecordShortcut();
    ASSERT_TRUE(waitForPhase(RecordingPhase::Idle));
    ASSERT_TRUE(waitFor([&] { return savedFiles().size() == 1; }));
    EXPECT_TRUE(test::probeFile(savedFiles()[0]).readable);
}

}  // namespace
}  // namespace zelvo
