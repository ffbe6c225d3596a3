#pragma once

#include <memory>

#include "core/session/session_window.h"

namespace zelvo {

class PhoneWindow;

// A mirror's phone window as its session sees it. Made and destroyed on the
// GUI thread; every SessionWindow call is queued to the GUI thread (a call
// still queued when the window goes is dropped).
class PhoneSessionWindow final : public SessionWindow {
  public:
    explicit PhoneSessionWindow(PhoneWindowHost& host);
    ~PhoneSessionWindow() override;

    std::unique_ptr<FrameSink> createFrameSink() override;
    void show() override;
    void bringForward() override;
    void closeByOwner() override;
    void pictureSizeChanged(PictureSize size) override;
    void statsChanged(SessionStats stats) override;
    void showNotice(std::string text) override;
    void recordingChanged(RecordingStatus status) override;
    void screenshotTaken(ScreenshotResult result) override;
    void touchesChanged(bool shown) override;
    void phoneClipboardChanged(std::string text) override;
    void topmostChanged(bool on) override;
    void shortcutsChanged(ShortcutCodes codes) override;
    void pickFilesToSend() override;
    void showServerProblem(std::string why) override;
    void sessionEnded() override;

    // GUI thread, for whoever shows or checks the window.
    PhoneWindow& window() { return *window_; }

  private:
    std::unique_ptr<PhoneWindow> window_;
};

// What the plug-in gives every new session.
SessionWindowFactory phoneWindowFactory();

}  // namespace zelvo
