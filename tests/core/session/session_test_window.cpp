#include "tests/core/session/session_test_window.h"

#include "core/session/video/video_output.h"

namespace zelvo::test {

SessionTestWindow::SessionTestWindow(int width, int height) {
    window_.resize(width, height);
    VideoOutput::prepareWindow(window_);
    area_.setAreaSize(width, height);
}

void SessionTestWindow::showWindow() {
    window_.show();
}

std::vector<SessionTestWindow::Message> SessionTestWindow::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

bool SessionTestWindow::event(QEvent* event) {
    if (event->type() != WindowMessageEvent::eventType())
        return QObject::event(event);
    const auto* message = static_cast<WindowMessageEvent*>(event);
    std::lock_guard lock(mutex_);
    messages_.push_back({message->message(), message->wParam(), message->lParam()});
    return true;
}

}  // namespace zelvo::test
