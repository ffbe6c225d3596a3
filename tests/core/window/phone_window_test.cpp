#include "core/window/phone_window.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QToolTip>
#include <cstdlib>

#include "core/window/key_map.h"
#include "core/window/notice_widget.h"
#include "core/window/toolbar_buttons.h"
#include "tests/core/window/window_test_support.h"

namespace zelvo::test {
namespace {

constexpr uint64_t kFinger = control::kPointerGenericFinger;
constexpr uint64_t kMirror = control::kPointerVirtualFinger;

// A 400 x 700 window at scale 1 has a 312 x 636 video child; a 1080 x 2400
// phone fills its height, 286 px wide between 13 px bars.
const QPointF kPictureCentre(156.5, 318.5);
const QPointF kLeftBar(5, 300);

Sent touch(int action, uint64_t pointer, int x, int y) {
    Sent s;
    s.type = control::kTypeTouchEvent;
    s.action = static_cast<uint8_t>(action);
    s.pointer = pointer;
    s.x = x;
    s.y = y;
    s.frameWidth = 1080;
    s.frameHeight = 2400;
    return s;
}

Sent setClipboard(const std::string& text, bool paste) {
    Sent s;
    s.type = control::kTypeSetClipboard;
    s.text = text;
    s.paste = paste;
    return s;
}

Sent text(const std::string& utf8) {
    Sent s;
    s.type = control::kTypeText;
    s.text = utf8;
    return s;
}

Sent back(int action) {
    Sent s;
    s.type = control::kTypeBackOrScreenOn;
    s.action = static_cast<uint8_t>(action);
    return s;
}

using PhoneWindowTest = PhoneWindowFixture;

// ---- mouse ----

TEST_F(PhoneWindowTest, AClickOnThePictureTouchesTheMappedPhonePoint) {
    videoMouse(QEvent::MouseButtonPress, kPictureCentre);
    videoMouse(QEvent::MouseButtonRelease, kPictureCentre);
    const std::vector<Sent> sent = host.sent();
    ASSERT_EQ(sent.size(), 2u);
    // One child pixel is 3.8 phone pixels: the centre lands within one.
    for (const Sent& s : sent) {
        EXPECT_EQ(s.pointer, kFinger);
        EXPECT_NEAR(s.x, 540, 4);
        EXPECT_NEAR(s.y, 1200, 4);
        EXPECT_EQ(s.frameWidth, 1080);
        EXPECT_EQ(s.frameHeight, 2400);
    }
    EXPECT_EQ(sent[0].action, 0);
    EXPECT_EQ(sent[1].action, 1);
}

TEST_F(PhoneWindowTest, AClickInTheLetterboxOrWithoutAFrameSendsNothing) {
    videoMouse(QEvent::MouseButtonPress, kLeftBar);
    videoMouse(QEvent::MouseMove, kPictureCentre);
    videoMouse(QEvent::MouseButtonRelease, kPictureCentre);
    EXPECT_TRUE(host.sent().empty());
    host.frameSize = {0, 0};
    videoMouse(QEvent::MouseButtonPress, kPictureCentre);
    videoMouse(QEvent::MouseButtonRelease, kPictureCentre);
    videoWheel(kPictureCentre, {0, 120});
    EXPECT_TRUE(host.sent().empty());
}

TEST_F(PhoneWindowTest, ADragLeavingThePictureSendsClampedMoves) {
    // Read after each step: the channel folds queued moves into the newest.
    videoMouse(QEvent::MouseButtonPress, QPointF(13, 0));
    EXPECT_EQ(host.sent(), (std::vector<Sent>{touch(0, kFinger, 1, 1)}));
    videoMouse(QEvent::MouseMove, QPointF(400, -50));
    EXPECT_EQ(host.sent(), (std::vector<Sent>{touch(2, kFinger, 1079, 0)}));
    videoMouse(QEvent::MouseMove, QPointF(-20, 700));
    videoMouse(QEvent::MouseButtonRelease, QPointF(-20, 700));
    EXPECT_EQ(host.sent(),
              (std::vector<Sent>{touch(2, kFinger, 0, 2399), touch(1, kFinger, 0, 2399)}));
}

TEST_F(PhoneWindowTest, CtrlAtThePressAddsTheMirroredFingerUntilTheUp) {
    videoMouse(QEvent::MouseButtonPress, QPointF(13, 0), Qt::LeftButton, Qt::ControlModifier);
    videoMouse(QEvent::MouseMove, QPointF(400, -50));  // Ctrl no longer needed
    videoMouse(QEvent::MouseButtonRelease, QPointF(400, -50));
    EXPECT_EQ(host.sent(),
              (std::vector<Sent>{touch(0, kFinger, 1, 1), touch(0, kMirror, 1078, 2398),
                                 touch(2, kFinger, 1079, 0), touch(2, kMirror, 0, 2399),
                                 touch(1, kFinger, 1079, 0), touch(1, kMirror, 0, 2399)}));
}

TEST_F(PhoneWindowTest, ANewFrameSizeOrLostActivationEndsTheDrag) {
    videoMouse(QEvent::MouseButtonPress, QPointF(13, 0));
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(window.get(), &deactivate);
    videoMouse(QEvent::MouseButtonRelease, QPointF(13, 0));
    EXPECT_EQ(host.sent(), (std::vector<Sent>{touch(0, kFinger, 1, 1), touch(1, kFinger, 1, 1)}));

    videoMouse(QEvent::MouseButtonPress, QPointF(13, 0));
    window->fitWindowToVideo({1080, 2400});  // up first, then the window re-fits
    videoMouse(QEvent::MouseMove, kPictureCentre);
    videoMouse(QEvent::MouseButtonRelease, kPictureCentre);
    EXPECT_EQ(host.sent(), (std::vector<Sent>{touch(0, kFinger, 1, 1), touch(1, kFinger, 1, 1)}));
}

TEST_F(PhoneWindowTest, WheelNotchesScrollOneStepEachWay) {
    videoWheel(kPictureCentre, {0, 120});
    videoWheel(kPictureCentre, {0, -120});
    videoWheel(kPictureCentre, {-120, 0});  // tilted right
    videoWheel(kLeftBar, {0, 120});         // the letterbox is not the phone
    const std::vector<Sent> sent = host.sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].type, control::kTypeScrollEvent);
    EXPECT_NEAR(sent[0].x, 540, 4);
    EXPECT_NEAR(sent[0].y, 1200, 4);
    EXPECT_EQ(sent[0].vertical, 2048);  // 1.0 in the server's fixed point
    EXPECT_EQ(sent[0].horizontal, 0);
    EXPECT_EQ(sent[1].vertical, -2048);
    EXPECT_EQ(sent[2].horizontal, 2048);
    EXPECT_EQ(sent[2].vertical, 0);
}

TEST_F(PhoneWindowTest, RightAndMiddleButtonsAreBackAndHome) {
    videoMouse(QEvent::MouseButtonPress, kLeftBar, Qt::RightButton);
    videoMouse(QEvent::MouseButtonPress, kLeftBar, Qt::MiddleButton);
    EXPECT_EQ(host.sent(), (std::vector<Sent>{back(0), back(1), keyEvent(0, 3), keyEvent(1, 3)}));
}

TEST_F(PhoneWindowTest, ControlOffSendsNoMouseInputButToolbarKeysStillGo) {
    host.controlOn = false;
    videoMouse(QEvent::MouseButtonPress, kPictureCentre);
    videoMouse(QEvent::MouseButtonRelease, kPictureCentre);
    videoMouse(QEvent::MouseButtonPress, kPictureCentre, Qt::RightButton);
    videoWheel(kPictureCentre, {0, 120});
    tap(Qt::Key_A, {}, QStringLiteral("a"));
    EXPECT_TRUE(host.sent().empty());
    clickButton(kButtonHome);
    clickButton(kButtonRecents);
    clickButton(kButtonVolumeUp);
    clickButton(kButtonVolumeDown);
    clickButton(kButtonBack);
    EXPECT_EQ(host.sent(), (std::vector<Sent>{keyEvent(0, 3), keyEvent(1, 3), keyEvent(0, 187),
                                              keyEvent(1, 187), keyEvent(0, 24), keyEvent(1, 24),
                                              keyEvent(0, 25), keyEvent(1, 25), back(0), back(1)}));
}

// ---- keyboard ----

TEST_F(PhoneWindowTest, HeldBackspaceRepeatsAndReleasesOnce) {
    key(QEvent::KeyPress, Qt::Key_Backspace, {}, "\b");
    key(QEvent::KeyRelease, Qt::Key_Backspace, {}, "\b", true);  // X11 repeat pairs
    key(QEvent::KeyPress, Qt::Key_Backspace, {}, "\b", true);
    key(QEvent::KeyRelease, Qt::Key_Backspace, {}, "\b", true);
    key(QEvent::KeyPress, Qt::Key_Backspace, {}, "\b", true);
    key(QEvent::KeyRelease, Qt::Key_Backspace, {}, "\b");
    EXPECT_EQ(host.sent(), (std::vector<Sent>{keyEvent(0, 67, 0), keyEvent(0, 67, 1),
                                              keyEvent(0, 67, 2), keyEvent(1, 67, 0)}));
}

TEST_F(PhoneWindowTest, LosingFocusReleasesHeldKeys) {
    key(QEvent::KeyPress, Qt::Key_Backspace, {}, "\b");
    key(QEvent::KeyPress, Qt::Key_Left, Qt::ShiftModifier);
    QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(window.get(), &focusOut);
    key(QEvent::KeyRelease, Qt::Key_Left);  // already released: nothing more
    EXPECT_EQ(host.sent(), (std::vector<Sent>{keyEvent(0, 67), keyEvent(0, 21, 0, 0x41),
                                              keyEvent(1, 67), keyEvent(1, 21)}));
}

TEST_F(PhoneWindowTest, TableKeysAndCtrlLettersAreKeyEventsOtherKeysTypeText) {
    tap(Qt::Key_Tab, {}, "\t");  // stays in the window, goes to the phone
    tap(Qt::Key_A, {}, "a");
    tap(Qt::Key_Space, {}, " ");
    tap(Qt::Key_Ntilde, {}, QStringLiteral("ñ"));
    tap(Qt::Key_A, Qt::ControlModifier, "\x01");
    tap(Qt::Key_F5);
    EXPECT_EQ(host.sent(),
              (std::vector<Sent>{keyEvent(0, 61), keyEvent(1, 61), text("a"), text(" "), text("ñ"),
                                 keyEvent(0, 29, 0, 0x3000), keyEvent(1, 29, 0, 0x3000),
                                 keyEvent(0, 135), keyEvent(1, 135)}));
}

TEST_F(PhoneWindowTest, OtherCharactersArePastedThroughThePhoneClipboardThenRestored) {
    QGuiApplication::clipboard()->setText(QStringLiteral("hola"));  // synced to the phone
    tap(Qt::Key_V, Qt::ControlModifier, "\x16");
    EXPECT_EQ(host.sent(),
              (std::vector<Sent>{setClipboard("hola", false), setClipboard("hola", true)}));

    QElapsedTimer clock;
    clock.start();
    key(QEvent::KeyPress, 0, {}, QStringLiteral("€"));
    EXPECT_EQ(host.sent(), (std::vector<Sent>{setClipboard("€", true)}));
    const std::optional<Sent> restored = host.sentLater(5000);
    ASSERT_TRUE(restored);
    EXPECT_EQ(*restored, setClipboard("hola", false));
    EXPECT_GE(clock.elapsed(), 500);

    // A character outside the basic plane arrives as one pasted pair.
    key(QEvent::KeyPress, 0, {}, QString::fromUtf8("\xF0\x9F\x98\x80"));
    EXPECT_EQ(host.sent(), (std::vector<Sent>{setClipboard("\xF0\x9F\x98\x80", true)}));
}

// A password manager's text is pasted once when asked for; the restore after
// a pasted character brings back neither it nor the older text it replaced.
TEST_F(PhoneWindowTest, APastedPasswordNeverComesBackToThePhone) {
    QGuiApplication::clipboard()->setText(QStringLiteral("hola"));
    tap(Qt::Key_V, Qt::ControlModifier, "\x16");
    auto* secret = new QMimeData;
    secret->setText(QStringLiteral("S3cret-Passw0rd!"));
    secret->setData(QStringLiteral("x-kde-passwordManagerHint"), "secret");
    QGuiApplication::clipboard()->setMimeData(secret);
    tap(Qt::Key_V, Qt::ControlModifier, "\x16");
    EXPECT_EQ(host.sent(),
              (std::vector<Sent>{setClipboard("hola", false), setClipboard("hola", true),
                                 setClipboard("S3cret-Passw0rd!", true)}));

    key(QEvent::KeyPress, 0, {}, QStringLiteral("¿"));
    EXPECT_EQ(host.sent(), (std::vector<Sent>{setClipboard("¿", true)}));
    EXPECT_FALSE(host.sentLater(1500)) << "nothing is restored";
}

// The restore after a pasted character brings back what the phone last
// reported holding, not an older text the PC once pasted; the phone's echo of
// the typed character, or of a private paste, changes nothing.
TEST_F(PhoneWindowTest, TheRestoreBringsBackWhatThePhoneHeld) {
    QGuiApplication::clipboard()->setText(QStringLiteral("hola"));
    tap(Qt::Key_V, Qt::ControlModifier, "\x16");
    window->phoneClipboardChanged("adiós");  // the user copied on the phone
    QCoreApplication::processEvents();
    key(QEvent::KeyPress, 0, {}, QStringLiteral("¿"));
    window->phoneClipboardChanged("¿");  // the phone's echo of the typed character
    QCoreApplication::processEvents();
    EXPECT_EQ(host.sent(),
              (std::vector<Sent>{setClipboard("hola", false), setClipboard("hola", true),
                                 setClipboard("¿", true)}));
    EXPECT_EQ(host.sentLater(5000), setClipboard("adiós", false));

    auto* secret = new QMimeData;
    secret->setText(QStringLiteral("S3cret-Passw0rd!"));
    secret->setData(QStringLiteral("x-kde-passwordManagerHint"), "secret");
    QGuiApplication::clipboard()->setMimeData(secret);
    tap(Qt::Key_V, Qt::ControlModifier, "\x16");
    window->phoneClipboardChanged("S3cret-Passw0rd!");  // the phone's echo of the paste
    QCoreApplication::processEvents();
    key(QEvent::KeyPress, 0, {}, QStringLiteral("€"));
    EXPECT_EQ(host.sent(),
              (std::vector<Sent>{setClipboard("S3cret-Passw0rd!", true), setClipboard("€", true)}));
    EXPECT_FALSE(host.sentLater(1500)) << "nothing is restored";
}

TEST_F(PhoneWindowTest, CtrlCXVActOnTheClipboardsOnlyWithClipboardSync) {
    QGuiApplication::clipboard()->clear();
    tap(Qt::Key_C, Qt::ControlModifier, "\x03");
    tap(Qt::Key_X, Qt::ControlModifier, "\x18");
    tap(Qt::Key_V, Qt::ControlModifier, "\x16");  // no PC text: the phone's own paste
    std::vector<Sent> expected(2);
    expected[0].type = expected[1].type = control::kTypeGetClipboard;
    expected[0].copyKey = 1;
    expected[1].copyKey = 2;
    expected.push_back(keyEvent(0, 279));
    expected.push_back(keyEvent(1, 279));
    EXPECT_EQ(host.sent(), expected);

    host.clipboardSync = false;
    tap(Qt::Key_C, Qt::ControlModifier, "\x03");
    EXPECT_EQ(host.sent(),
              (std::vector<Sent>{keyEvent(0, 31, 0, 0x3000), keyEvent(1, 31, 0, 0x3000)}));
}

TEST_F(PhoneWindowTest, DefaultShortcutsActOnTheWindowAndNeverReachThePhone) {
    host.controlOn = false;  // shortcuts work without control
    key(QEvent::KeyPress, Qt::Key_R, Qt::ControlModifier, "\x12");
    key(QEvent::KeyPress, Qt::Key_R, Qt::ControlModifier, "\x12", true);  // held: once
    key(QEvent::KeyRelease, Qt::Key_R, Qt::ControlModifier, "\x12");
    tap(Qt::Key_S, Qt::ControlModifier, "\x13");
    EXPECT_EQ(host.actions,
              (std::vector<ToolbarAction>{ToolbarAction::RecordStart, ToolbarAction::Screenshot}));
    EXPECT_TRUE(host.sent().empty());

    tap(Qt::Key_H, Qt::ControlModifier, "\x08");
    tap(Qt::Key_B, Qt::ControlModifier, "\x02");
    EXPECT_EQ(host.sent(), (std::vector<Sent>{keyEvent(0, 3), keyEvent(1, 3), back(0), back(1)}));

    tap(Qt::Key_F11);
    EXPECT_TRUE(window->isFullScreenMode());
    EXPECT_EQ(window->geometry(), window->screen()->geometry());
    tap(Qt::Key_F11);
    EXPECT_FALSE(window->isFullScreenMode());
    EXPECT_EQ(window->geometry(), QRect(60, 10, 400, 700));
    EXPECT_TRUE(host.sent().empty());
}

TEST_F(PhoneWindowTest, EscapeLeavesFullScreenOrGoesToThePhone) {
    clickButton(kButtonFullScreen);
    ASSERT_TRUE(window->isFullScreenMode());
    tap(Qt::Key_Escape, {}, "\x1b");
    EXPECT_FALSE(window->isFullScreenMode());
    EXPECT_TRUE(host.sent().empty());
    tap(Qt::Key_Escape, {}, "\x1b");
    EXPECT_EQ(host.sent(), (std::vector<Sent>{keyEvent(0, 111), keyEvent(1, 111)}));
}

TEST_F(PhoneWindowTest, AMovedShortcutFreesItsKeyForThePhone) {
    host.shortcutCodes[0] = 0x352;  // Ctrl+Shift+R
    tap(Qt::Key_R, Qt::ControlModifier, "\x12");
    EXPECT_EQ(host.sent(),
              (std::vector<Sent>{keyEvent(0, 46, 0, 0x3000), keyEvent(1, 46, 0, 0x3000)}));
    tap(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier, "\x12");
    EXPECT_EQ(host.actions, (std::vector<ToolbarAction>{ToolbarAction::RecordStart}));
    EXPECT_TRUE(host.sent().empty());
}

// ---- frame, buttons and messages ----

TEST_F(PhoneWindowTest, ToolbarButtonsRunTheirActions) {
    clickButton(kButtonRotate);
    clickButton(kButtonScreenshot);
    clickButton(kButtonSendFile);
    clickButton(kButtonRecord);
    clickButton(kButtonSettings);
    EXPECT_EQ(host.actions,
              (std::vector<ToolbarAction>{ToolbarAction::Rotate, ToolbarAction::Screenshot,
                                          ToolbarAction::SendFiles, ToolbarAction::RecordStart,
                                          ToolbarAction::OpenSettings}));
    host.actions.clear();
    showRecording(RecordingPhase::Recording);
    clickButton(kButtonTouches);
    clickButton(kButtonPause);
    clickButton(kButtonStopRecording);  // the recording bar's, first in build order
    EXPECT_EQ(host.actions,
              (std::vector<ToolbarAction>{ToolbarAction::ToggleTouches, ToolbarAction::RecordPause,
                                          ToolbarAction::RecordStop}));
    host.actions.clear();
    showRecording(RecordingPhase::Saving);  // the bar's stop is disabled
    clickButton(kButtonStopRecording);
    EXPECT_TRUE(host.actions.empty());
}

TEST_F(PhoneWindowTest, ButtonsOfActionsTheSessionDoesNotOfferAreDisabled) {
    host.withheld = {ToolbarAction::Rotate, ToolbarAction::Screenshot, ToolbarAction::SendFiles,
                     ToolbarAction::RecordStart, ToolbarAction::ToggleTouches};
    showRecording(RecordingPhase::Preparing);  // the bar comes and goes: a new layout
    showRecording(RecordingPhase::Idle);
    for (const ToolbarButton& b : window->chromeLayout().buttons) {
        const bool withheld = b.id == kButtonRotate || b.id == kButtonScreenshot ||
                              b.id == kButtonSendFile || b.id == kButtonRecord ||
                              b.id == kButtonTouches;
        EXPECT_EQ(b.enabled, !withheld) << "button " << b.id;
    }
    for (int id : {kButtonRotate, kButtonScreenshot, kButtonSendFile, kButtonRecord})
        clickButton(id);
    clickButton(kButtonSettings);
    showRecording(RecordingPhase::Recording);  // the touches button shows while recording
    clickButton(kButtonTouches);
    EXPECT_EQ(host.actions, (std::vector<ToolbarAction>{ToolbarAction::OpenSettings}));
}

TEST_F(PhoneWindowTest, PinTopmostAndTheTopmostOption) {
    clickButton(kButtonPin);
    EXPECT_TRUE(window->chromeState().topmost);
    EXPECT_TRUE(window->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    window->setTopmost(false);
    EXPECT_FALSE(window->chromeState().topmost);
    EXPECT_FALSE(window->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->isVisible());
}

TEST_F(PhoneWindowTest, CloseHidesAndStopsTheSessionWhichThenClosesForGood) {
    clickButton(kButtonClose);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(host.stopRequests, 1);
    window->show();  // still alive until the session says so
    window->closeForGood();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(host.stopRequests, 1);
}

TEST_F(PhoneWindowTest, TheTopBarDragsTheWindowButItsButtonsDoNot) {
    const QPoint start = window->pos();
    auto drag = [this](QPoint from, QPoint by) {
        QTest::mousePress(window.get(), Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(from + by),
                         QPointF(window->mapToGlobal(from) + by), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window.get(), &move);
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, from + by);
    };
    drag(buttonCentre(kButtonMinimize), {0, 30});  // pressed on a button: no move
    EXPECT_EQ(window->pos(), start);
    drag({100, 20}, {50, 40});
    EXPECT_EQ(window->pos(), start + QPoint(50, 40));
}

TEST_F(PhoneWindowTest, StatusFollowsTheSessionStats) {
    EXPECT_EQ(window->chromeState().status, QStringLiteral("Conectando…"));
    struct Case {
        SessionStats stats;
        QString text;
        bool connected;
    };
    const Case cases[] = {
        {{30, true, 0}, QStringLiteral("30 fps"), true},
        {{60, true, 42}, QStringLiteral("60 fps · 42 ms"), true},
        {{}, QStringLiteral("Reconectando…"), false},
    };
    for (const Case& c : cases) {
        window->showStats(c.stats);
        EXPECT_EQ(window->chromeState().status, c.text);
        EXPECT_EQ(window->chromeState().connected, c.connected);
    }
}

TEST_F(PhoneWindowTest, NoticesStayLongerFromFortyOneCharacters) {
    window->showNotice(QString(40, 'a'));
    ASSERT_TRUE(window->notice());
    EXPECT_TRUE(window->notice()->isVisible());
    EXPECT_EQ(window->notice()->durationMs(), 4500);
    window->showNotice(QString(41, 'b'));
    EXPECT_EQ(window->notice()->text(), QString(41, 'b'));
    EXPECT_EQ(window->notice()->durationMs(), 8000);
    // Centred over the video, 4 x 12 px above its bottom.
    const Box& video = window->chromeLayout().videoArea;
    const QRect notice = window->notice()->geometry();
    EXPECT_NEAR(notice.center().x(), (video.left + video.right) / 2, 1);
    EXPECT_EQ(notice.bottom() + 1, video.bottom - 48);
}

TEST_F(PhoneWindowTest, ScreenshotResultsShowNoticesAndFillTheClipboard) {
    QImage picture(8, 4, QImage::Format_ARGB32);
    picture.fill(QColor(10, 200, 30));
    window->screenshotTaken({true, picture});
    EXPECT_EQ(window->notice()->text(), QStringLiteral("Captura guardada en Imágenes y copiada"));
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32),
              picture);
    window->screenshotTaken({false, {}});
    EXPECT_EQ(window->notice()->text(), QStringLiteral("Error: no se pudo capturar"));
}

TEST_F(PhoneWindowTest, FitsTheVideoAndTheRecordingBar) {
    window->fitWindowToVideo({1080, 2400});
    EXPECT_EQ(window->geometry(), QRect(60, 10, 471, 914));
    showRecording(RecordingPhase::Preparing);  // the bar appears: the window grows by 40
    EXPECT_EQ(window->geometry(), QRect(60, 10, 471, 954));
    EXPECT_EQ(window->chromeState().info, QStringLiteral("1080p · 60 fps"));
    showRecording(RecordingPhase::Idle);
    EXPECT_EQ(window->geometry(), QRect(60, 10, 471, 914));
}

TEST_F(PhoneWindowTest, FullScreenAndMaximizedOnlyStoreTheSizeLeavingFullScreenRefits) {
    tap(Qt::Key_F11);
    window->fitWindowToVideo({2400, 1080});
    EXPECT_EQ(window->geometry(), window->screen()->geometry());
    EXPECT_TRUE(QTest::qWaitFor([this] {  // the video fills the screen
        return window->videoArea().size() == std::pair{window->width(), window->height()};
    }));
    tap(Qt::Key_F11);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->geometry(), QRect(60, 10, 938, 447));

    window->showMaximized();
    QCoreApplication::processEvents();
    const QRect maximized = window->geometry();
    window->fitWindowToVideo({1080, 2400});
    EXPECT_EQ(window->geometry(), maximized);
}

TEST_F(PhoneWindowTest, HoverHighlightsAndShowsTheTooltipWithItsShortcut) {
    hover(buttonCentre(kButtonHome));
    EXPECT_EQ(window->hoveredButton(), kButtonHome);
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return QToolTip::isVisible() && QToolTip::text() == "Inicio (Ctrl+H)"; }));
    hover(QPoint(100, 300));
    EXPECT_EQ(window->hoveredButton(), 0);
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
}

TEST_F(PhoneWindowTest, TopmostAtStartAndWindowsOpenInThreeColumns) {
    FakeHost pinned;
    pinned.topmost = true;
    PhoneWindow second(pinned);
    PhoneWindow third(host);
    PhoneWindow fourth(host);
    EXPECT_EQ(PhoneWindow::windowCount(), 4);
    EXPECT_EQ(window->geometry().x(), 60);
    EXPECT_EQ(second.geometry().x(), 440);
    EXPECT_EQ(third.geometry().x(), 820);
    EXPECT_EQ(fourth.geometry().x(), 60);
    EXPECT_TRUE(second.chromeState().topmost);
    EXPECT_TRUE(second.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

// ---- pictures ----

QColor pixel(const QImage& image, double x, double y) {
    return image.pixelColor(static_cast<int>(x), static_cast<int>(y));
}

TEST_F(PhoneWindowTest, ScreenshotsOfTheIdleAndRecordingFrames) {
    window->fitWindowToVideo({1080, 2400});
    window->showStats({60, true, 42});
    hover(buttonCentre(kButtonHome));
    const QImage idle = window->grab().toImage();
    ASSERT_TRUE(idle.save(screenshotPath("phone_window_idle.png")));
    const double s = window->chromeLayout().scale;
    EXPECT_EQ(pixel(idle, 18 * s, 20 * s), QColor(0x4A, 0xDE, 0x9F));  // the green dot

    showRecording(RecordingPhase::Recording, 65, true);
    window->showNotice(QStringLiteral("Captura guardada en Imágenes y copiada"));
    hover(buttonCentre(kButtonStopRecording));
    const QImage recording = window->grab().toImage();
    ASSERT_TRUE(recording.save(screenshotPath("phone_window_recording.png")));
    EXPECT_EQ(pixel(recording, 0, 300 * s), QColor(122, 31, 36));           // the red border
    EXPECT_EQ(pixel(recording, 19 * s, 60 * s), QColor(0xFF, 0x5A, 0x5F));  // recording dot
}

}  // namespace
}  // namespace zelvo::test
