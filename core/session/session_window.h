#pragma once

#include <functional>
#include <memory>

class QObject;
class QWindow;

namespace zelvo {

class VideoArea;
class PhoneWindowHost;

// The session's view of its window, living on the GUI thread: where the
// video is drawn and where window messages are posted. The phone window
// provides it; tests may provide a bare video window.
class SessionWindow {
  public:
    virtual ~SessionWindow() = default;

    // The native OpenGL window the session thread presents into; it must
    // outlive the session thread.
    virtual QWindow* videoWindow() = 0;
    // Its size in pixels, published by the GUI thread.
    virtual VideoArea& videoArea() = 0;
    // Receives the posted WindowMessageEvents.
    virtual QObject* messageTarget() = 0;
    virtual void showWindow() = 0;
};

using SessionWindowFactory = std::function<std::unique_ptr<SessionWindow>(PhoneWindowHost&)>;

}  // namespace zelvo
