#pragma once

#include <memory>

#include "core/session/session_window.h"
#include "core/window/phone_window.h"

namespace zelvo {

// A mirror's phone window as its session sees it: where the video goes and
// where window messages are posted.
class PhoneSessionWindow final : public SessionWindow {
  public:
    explicit PhoneSessionWindow(PhoneWindowHost& host)
        : window_(std::make_unique<PhoneWindow>(host)) {}

    QWindow* videoWindow() override { return window_->videoWindow(); }
    VideoArea& videoArea() override { return window_->videoArea(); }
    QObject* messageTarget() override { return window_.get(); }
    void showWindow() override { window_->show(); }

    PhoneWindow& window() { return *window_; }

  private:
    std::unique_ptr<PhoneWindow> window_;
};

// What the plug-in gives every new session.
inline SessionWindowFactory phoneWindowFactory() {
    return [](PhoneWindowHost& host) { return std::make_unique<PhoneSessionWindow>(host); };
}

}  // namespace zelvo
