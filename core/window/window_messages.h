#pragma once

#include <QEvent>
#include <cstdint>

namespace zelvo {

// Messages other threads post to a phone window. The window lives on the GUI
// thread; everyone else reaches it only through these posted events
// (QCoreApplication::postEvent), never by calling it.
enum class WindowMessage : int {
    CloseWindow = 1,     // (0, 0) the session has ended: destroy the window
    VideoSize = 2,       // (frame width, frame height) the decoded size changed: re-fit
    Stats = 3,           // (fps << 16 | connected, latency ms or 0); (0, 0) = not connected
    PhoneClipboard = 4,  // (0, 0) phone clipboard texts are waiting in the session
    Refresh = 5,         // (0, 0) recording / touches state changed: refresh the chrome
    CaptureDone = 6,     // (1 success | 0 failure) a screenshot finished
    Notice = 7,          // (0, 0) a pending notice text waits in the session
    Topmost = 8,         // (1 on | 0 off) always on top
};

// Example: a 1080 × 2400 frame after rotation is posted as
//   new WindowMessageEvent(WindowMessage::VideoSize, 2400, 1080)
class WindowMessageEvent : public QEvent {
  public:
    WindowMessageEvent(WindowMessage message, int64_t wParam, int64_t lParam)
        : QEvent(eventType()), message_(message), wParam_(wParam), lParam_(lParam) {}

    static QEvent::Type eventType() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    WindowMessage message() const { return message_; }
    int64_t wParam() const { return wParam_; }
    int64_t lParam() const { return lParam_; }

  private:
    WindowMessage message_;
    int64_t wParam_;
    int64_t lParam_;
};

// MSG_STATS packing: wParam = fps << 16 | connected flag, lParam = latency.
constexpr int64_t packStats(int fps, bool connected) {
    return (int64_t{fps} << 16) | (connected ? 1 : 0);
}

}  // namespace zelvo
