#pragma once

#include <QObject>
#include <QWindow>
#include <memory>
#include <mutex>
#include <vector>

#include "core/session/session_window.h"
#include "core/session/video/video_area.h"
#include "core/window/window_messages.h"

namespace zelvo::test {

// A bare video window standing in for the phone window: an OpenGL QWindow
// for the output and a target that records every posted window message.
class SessionTestWindow final : public QObject, public SessionWindow {
  public:
    struct Message {
        WindowMessage message;
        int64_t wParam;
        int64_t lParam;
    };

    SessionTestWindow(int width, int height);

    QWindow* videoWindow() override { return &window_; }
    VideoArea& videoArea() override { return area_; }
    QObject* messageTarget() override { return this; }
    void showWindow() override;

    std::vector<Message> messages() const;

  protected:
    bool event(QEvent* event) override;

  private:
    QWindow window_;
    VideoArea area_;
    mutable std::mutex mutex_;
    std::vector<Message> messages_;
};

}  // namespace zelvo::test
