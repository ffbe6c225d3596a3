#pragma once

// The real phone window, watched from outside its session: the benchmarks and
// the fault campaign wrap every window the plug-in makes to learn when a
// frame is shown and when a connection attempt ends (the window is told "not
// connected"). Everything else passes through unchanged.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/session/session_window.h"
#include "core/session/video/frame_sink.h"

namespace zelvo::test {

struct WindowObserver {
    std::function<void()> framePresented;  // called on the session thread
    std::function<void()> attemptEnded;    // may be empty
};

class ObservedSink final : public FrameSink {
  public:
    ObservedSink(std::unique_ptr<FrameSink> inner, std::function<void()> presented)
        : inner_(std::move(inner)), presented_(std::move(presented)) {}

    Result<void, SessionFailure> open() override { return inner_->open(); }
    bool present(const AVFrame& frame) override {
        const bool shown = inner_->present(frame);
        if (shown && presented_)
            presented_();
        return shown;
    }
    bool lost() const override { return inner_->lost(); }
    bool waitForGpu(std::chrono::nanoseconds timeout) override {
        return inner_->waitForGpu(timeout);
    }
    bool redraw() override { return inner_->redraw(); }
    PresentTimings lastTimings() const override { return inner_->lastTimings(); }
    const platform::WakeEvent* redrawRequests() const override { return inner_->redrawRequests(); }

  private:
    std::unique_ptr<FrameSink> inner_;
    std::function<void()> presented_;
};

class ObservedWindow final : public SessionWindow {
  public:
    ObservedWindow(std::unique_ptr<SessionWindow> inner, WindowObserver observer)
        : inner_(std::move(inner)), observer_(std::move(observer)) {}

    std::unique_ptr<FrameSink> createFrameSink() override {
        auto sink = inner_->createFrameSink();
        if (!sink)
            return sink;
        return std::make_unique<ObservedSink>(std::move(sink), observer_.framePresented);
    }
    void show() override { inner_->show(); }
    void bringForward() override { inner_->bringForward(); }
    void closeByOwner() override { inner_->closeByOwner(); }
    void pictureSizeChanged(PictureSize size) override { inner_->pictureSizeChanged(size); }
    void statsChanged(SessionStats stats) override {
        if (!stats.connected && observer_.attemptEnded)
            observer_.attemptEnded();
        inner_->statsChanged(stats);
    }
    void showNotice(std::string text) override { inner_->showNotice(std::move(text)); }
    void recordingChanged(RecordingStatus status) override { inner_->recordingChanged(status); }
    void screenshotTaken(ScreenshotResult result) override {
        inner_->screenshotTaken(std::move(result));
    }
    void touchesChanged(bool shown) override { inner_->touchesChanged(shown); }
    void phoneClipboardChanged(std::string text) override {
        inner_->phoneClipboardChanged(std::move(text));
    }
    void topmostChanged(bool on) override { inner_->topmostChanged(on); }
    void shortcutsChanged(ShortcutCodes codes) override { inner_->shortcutsChanged(codes); }
    void pickFilesToSend() override { inner_->pickFilesToSend(); }
    void sessionEnded() override { inner_->sessionEnded(); }

  private:
    std::unique_ptr<SessionWindow> inner_;
    WindowObserver observer_;
};

}  // namespace zelvo::test
