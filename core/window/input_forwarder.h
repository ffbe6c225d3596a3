#pragma once

#include <QPoint>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>
#include <optional>

#include "core/session/control_messages.h"
#include "core/window/clipboard_memory.h"
#include "core/window/frame_mapping.h"

class QKeyEvent;

namespace zelvo {

class FrameActions;
class PhoneWindowHost;
class VideoArea;

// Turns mouse, wheel and keyboard input of a phone window into control
// messages: touches and scrolls at the mapped frame position, Android key
// events, typed text, and characters the phone cannot type pasted through
// its clipboard. Positions are pixels of the video child. GUI thread only.
class InputForwarder {
  public:
    InputForwarder(PhoneWindowHost& host, const VideoArea& videoArea, FrameActions& frame,
                   ClipboardMemory& clipboard);
    InputForwarder(const InputForwarder&) = delete;
    InputForwarder& operator=(const InputForwarder&) = delete;

    // Mouse on the video child. A left press inside the picture starts a
    // drag (a two-finger pinch with ctrl held) that moves and ends clamped
    // to the picture's edges.
    void leftPressed(QPoint at, bool ctrl);
    void mouseMoved(QPoint at);
    void leftReleased(QPoint at);
    void rightPressed();   // back, or wakes the screen
    void middlePressed();  // home
    // Ends a drag with a touch up at the last position: the mouse grab was
    // lost, the window lost focus or the frame size changed.
    void endDrag();
    bool dragging() const { return dragging_; }

    // angleDelta as Qt reports it: 120 per notch, y up is positive, x
    // positive towards the left.
    void wheel(QPoint at, QPoint angleDelta);

    void keyPressed(const QKeyEvent& event);
    void keyReleased(const QKeyEvent& event);
    // Releases every key still held on the phone.
    void focusLost();

  private:
    // True when the key was taken by a shortcut or by leaving full screen.
    bool handleWindowKeys(uint8_t vk, bool autoRepeat, bool ctrl, bool shift, bool alt);
    // True when Ctrl+C/X/V acted on the clipboards.
    bool handleClipboardKeys(uint8_t vk, bool autoRepeat);
    void pasteFromPc();
    void sendKeyDown(uint8_t vk, bool autoRepeat, bool ctrlOnly, bool ctrl, bool shift);
    void typeUnit(char16_t unit, bool ctrlOnly);
    void typeText(const QString& text);
    void injectThroughClipboard(const std::string& utf8);
    void restorePhoneClipboard();
    void sendTouch(TouchAction action);
    // Where a point of the video area falls on the phone (drags clamp to the
    // picture's edge; a press outside it gives nothing).
    std::optional<FramePoint> phonePoint(QPoint at, bool clamp) const;

    PhoneWindowHost& host_;
    const VideoArea& videoArea_;
    FrameActions& frame_;
    ClipboardMemory& clipboard_;

    std::array<int32_t, 256> repeatCounts_{};
    std::array<int32_t, 256> heldAndroidKeys_{};  // 0 when the key is not held
    char16_t pendingHighSurrogate_ = 0;

    bool dragging_ = false;
    bool pinch_ = false;
    FramePoint touch_;

    QTimer restoreClipboardTimer_;  // 500 ms after typing through the clipboard
};

}  // namespace zelvo
