#include "core/window/input_forwarder.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <chrono>

#include "core/session/control_channel.h"
#include "core/session/session_window.h"
#include "core/session/video/video_area.h"
#include "core/window/clipboard_sync.h"
#include "core/window/frame_actions.h"
#include "core/window/key_map.h"
#include "core/window/window_log.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

constexpr auto kInjectionGuard = 3000ms;
constexpr int kRestoreClipboardMs = 500;

// Letters above ASCII that the phone takes as plain text; any other
// character beyond 126 is pasted through its clipboard.
bool typedAsText(char16_t unit) {
    return unit <= 126 || QStringView(u"áéíóúÁÉÍÓÚñÑüÜ").contains(QChar(unit));
}

struct Modifiers {
    bool ctrl, shift, alt;
    bool ctrlOnly() const { return ctrl && !alt; }
};

Modifiers modifiersOf(const QKeyEvent& event) {
    const Qt::KeyboardModifiers m = event.modifiers();
    return {m.testFlag(Qt::ControlModifier), m.testFlag(Qt::ShiftModifier),
            m.testFlag(Qt::AltModifier)};
}

}  // namespace

InputForwarder::InputForwarder(PhoneWindowHost& host, const VideoArea& videoArea,
                               FrameActions& frame, ClipboardMemory& clipboard)
    : host_(host), videoArea_(videoArea), frame_(frame), clipboard_(clipboard) {
    ZELVO_ASSERT_GUI_THREAD(lcWindow);
    restoreClipboardTimer_.setSingleShot(true);
    restoreClipboardTimer_.setTimerType(Qt::PreciseTimer);
    restoreClipboardTimer_.setInterval(kRestoreClipboardMs);
    QObject::connect(&restoreClipboardTimer_, &QTimer::timeout,
                     [this] { restorePhoneClipboard(); });
}

// ---- mouse ----

std::optional<FramePoint> InputForwarder::phonePoint(QPoint at, bool clamp) const {
    const auto [childWidth, childHeight] = videoArea_.size();
    const auto [frameWidth, frameHeight] = host_.shownFrameSize();
    return mapToFrame(at.x(), at.y(), childWidth, childHeight, frameWidth, frameHeight, clamp);
}

void InputForwarder::leftPressed(QPoint at, bool ctrl) {
    if (!host_.controlEnabled())
        return;
    const auto point = phonePoint(at, false);
    if (!point)
        return;  // the letterbox bars are not the phone
    dragging_ = true;
    pinch_ = ctrl;
    touch_ = *point;
    sendTouch(TouchAction::Down);
}

void InputForwarder::mouseMoved(QPoint at) {
    if (!dragging_)
        return;
    if (const auto point = phonePoint(at, true))
        touch_ = *point;
    sendTouch(TouchAction::Move);
}

void InputForwarder::leftReleased(QPoint at) {
    if (!dragging_)
        return;
    if (const auto point = phonePoint(at, true))
        touch_ = *point;
    endDrag();
}

void InputForwarder::endDrag() {
    if (!dragging_)
        return;
    sendTouch(TouchAction::Up);
    dragging_ = false;
}

void InputForwarder::rightPressed() {
    if (host_.controlEnabled())
        host_.control().sendBackOrScreenOn();
}

void InputForwarder::middlePressed() {
    if (!host_.controlEnabled())
        return;
    host_.control().sendKeyPress(keys::kAndroidHome);
}

// Both fingers of a pinch move mirrored around the frame's centre.
void InputForwarder::sendTouch(TouchAction action) {
    const auto [frameWidth, frameHeight] = host_.shownFrameSize();
    if (frameWidth < 1 || frameHeight < 1)
        return;
    const int x = std::min(touch_.x, frameWidth - 1), y = std::min(touch_.y, frameHeight - 1);
    const auto w = static_cast<uint16_t>(frameWidth), h = static_cast<uint16_t>(frameHeight);
    ControlChannel& control = host_.control();
    control.sendTouchEvent(action, control::kPointerGenericFinger, x, y, w, h);
    if (pinch_)
        control.sendTouchEvent(action, control::kPointerVirtualFinger, frameWidth - x - 1,
                               frameHeight - y - 1, w, h);
}

void InputForwarder::wheel(QPoint at, QPoint angleDelta) {
    if (!host_.controlEnabled())
        return;
    const auto point = phonePoint(at, false);
    if (!point)
        return;
    const auto [frameWidth, frameHeight] = host_.shownFrameSize();
    const auto w = static_cast<uint16_t>(frameWidth), h = static_cast<uint16_t>(frameHeight);
    // One scroll per wheel: the vertical one, then the horizontal one, whose
    // sign Qt reports opposite to the phone's (positive = right).
    if (angleDelta.y() != 0)
        host_.control().sendScrollEvent(point->x, point->y, w, h, 0.0f,
                                        static_cast<float>(angleDelta.y()) / 120.0f);
    if (angleDelta.x() != 0)
        host_.control().sendScrollEvent(point->x, point->y, w, h,
                                        static_cast<float>(-angleDelta.x()) / 120.0f, 0.0f);
}

// ---- keyboard ----

void InputForwarder::keyPressed(const QKeyEvent& event) {
    const Modifiers mods = modifiersOf(event);
    const uint8_t vk = keys::virtualKey(event.key());
    const bool autoRepeat = event.isAutoRepeat();
    if (handleWindowKeys(vk, autoRepeat, mods.ctrlOnly(), mods.shift, mods.alt))
        return;
    if (!host_.controlEnabled())
        return;
    if (mods.ctrlOnly() && host_.clipboardSyncEnabled() && handleClipboardKeys(vk, autoRepeat))
        return;
    if (vk != 0)
        sendKeyDown(vk, autoRepeat, mods.ctrlOnly(), mods.ctrl, mods.shift);
    // The characters of the key (Qt delivers them with the key press).
    for (const QChar unit : event.text())
        typeUnit(unit.unicode(), mods.ctrlOnly());
}

bool InputForwarder::handleWindowKeys(uint8_t vk, bool autoRepeat, bool ctrl, bool shift,
                                      bool alt) {
    if (vk == keys::kVkEscape && frame_.inFullScreen()) {
        frame_.leaveFullScreen();
        return true;
    }
    if (alt || vk == 0)
        return false;
    const int slot = keys::shortcutSlot(host_.shortcuts(), keys::shortcutCode(vk, ctrl, shift));
    if (slot < 0)
        return false;
    if (!autoRepeat)  // held down, a shortcut acts once
        runShortcutAction(slot, host_, frame_);
    return true;
}

bool InputForwarder::handleClipboardKeys(uint8_t vk, bool autoRepeat) {
    if (vk == keys::kVkC || vk == keys::kVkX) {
        if (!autoRepeat)  // the phone copies its selection; it comes back by clipboard sync
            host_.control().sendGetClipboard(vk == keys::kVkX);
        return true;
    }
    if (vk == keys::kVkV) {
        if (!autoRepeat)
            pasteFromPc();
        return true;
    }
    return false;
}

// Pastes the PC's text on the phone, private content included: the user
// asked for it explicitly. A private text is not remembered, so restoring the
// phone's clipboard after a typed character never brings it back (nor an
// older text the phone no longer holds).
void InputForwarder::pasteFromPc() {
    const bool secret = isPrivateClipboardContent(QGuiApplication::clipboard()->mimeData());
    const std::optional<std::string> text = readPcText(true);
    ControlChannel& control = host_.control();
    if (!text) {
        control.sendKeyPress(keys::kAndroidPaste);
        return;
    }
    const std::string& utf8 = *text;
    if (control.sendSetClipboard(utf8, true)) {
        clipboard_.lastSynced = secret ? std::string() : utf8;
        clipboard_.privateDigest = secret ? privateTextDigest(utf8) : QByteArray();
    }
}

void InputForwarder::sendKeyDown(uint8_t vk, bool autoRepeat, bool ctrlOnly, bool ctrl,
                                 bool shift) {
    const int32_t android = keys::androidKey(vk, ctrlOnly);
    if (android == 0)
        return;  // arrives as a character, or not at all
    int32_t& count = repeatCounts_[vk];
    count = autoRepeat ? count + 1 : 1;
    host_.control().sendKeyEvent(KeyAction::Down, android, count - 1, keys::metaState(ctrl, shift));
    heldAndroidKeys_[vk] = android;
}

void InputForwarder::keyReleased(const QKeyEvent& event) {
    // X11 reports auto-repeat as release + press pairs; the key stays held.
    if (event.isAutoRepeat())
        return;
    const uint8_t vk = keys::virtualKey(event.key());
    if (vk == 0 || heldAndroidKeys_[vk] == 0)
        return;
    const Modifiers mods = modifiersOf(event);
    host_.control().sendKeyEvent(KeyAction::Up, heldAndroidKeys_[vk], 0,
                                 keys::metaState(mods.ctrl, mods.shift));
    heldAndroidKeys_[vk] = 0;
}

void InputForwarder::focusLost() {
    for (int32_t& android : heldAndroidKeys_) {
        if (android != 0)
            host_.control().sendKeyEvent(KeyAction::Up, android, 0, 0);
        android = 0;
    }
}

// ---- characters ----

void InputForwarder::typeUnit(char16_t unit, bool ctrlOnly) {
    if (unit < 32 || unit == 127 || ctrlOnly)
        return;
    QString text;
    if (QChar::isHighSurrogate(unit)) {
        pendingHighSurrogate_ = unit;
        return;
    }
    if (QChar::isLowSurrogate(unit)) {
        if (pendingHighSurrogate_ == 0)
            return;
        const QChar pair[] = {QChar(pendingHighSurrogate_), QChar(unit)};
        text = QString(pair, 2);
    } else {
        text = QString(QChar(unit));
    }
    pendingHighSurrogate_ = 0;
    typeText(text);
}

void InputForwarder::typeText(const QString& text) {
    const std::string utf8 = text.toStdString();
    if (text.size() > 1 || !typedAsText(text.front().unicode()))
        injectThroughClipboard(utf8);
    else
        host_.control().sendText(utf8);
}

// The phone pastes the character where its cursor is; 500 ms later its
// clipboard gets back what clipboard sync had put there.
void InputForwarder::injectThroughClipboard(const std::string& utf8) {
    clipboard_.lastInjected = utf8;
    clipboard_.injectionGuardUntil = std::chrono::steady_clock::now() + kInjectionGuard;
    host_.control().sendSetClipboard(utf8, true);
    restoreClipboardTimer_.start();
}

void InputForwarder::restorePhoneClipboard() {
    if (!clipboard_.lastSynced.empty())
        host_.control().sendSetClipboard(clipboard_.lastSynced, false);
}

}  // namespace zelvo
