#include "core/window/video_child.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <cmath>

#include "core/session/video/video_area.h"
#include "core/session/video/video_output.h"
#include "core/window/input_forwarder.h"

namespace zelvo {
namespace {

QPoint toPixels(QPointF logical, double dpr) {
    return {static_cast<int>(std::floor(logical.x() * dpr)),
            static_cast<int>(std::floor(logical.y() * dpr))};
}

}  // namespace

VideoChild::VideoChild(QWidget& phoneWindow, VideoArea& area, InputForwarder& input)
    : QObject(&phoneWindow),
      phoneWindow_(phoneWindow),
      area_(area),
      input_(input),
      window_(new QWindow) {
    VideoOutput::prepareWindow(*window_);
    window_->resize(10, 10);
    container_ = QWidget::createWindowContainer(window_, &phoneWindow);
    container_->setFocusPolicy(Qt::NoFocus);  // keys belong to the phone window
    window_->installEventFilter(this);
}

void VideoChild::setGeometryPx(const Box& rect, double dpr) {
    const int left = static_cast<int>(std::lround(rect.left / dpr));
    const int top = static_cast<int>(std::lround(rect.top / dpr));
    const int width = std::max(1, static_cast<int>(std::lround(rect.width() / dpr)));
    const int height = std::max(1, static_cast<int>(std::lround(rect.height() / dpr)));
    container_->setGeometry(left, top, width, height);
}

void VideoChild::publishSize() {
    const double dpr = window_->devicePixelRatio();
    const int width = static_cast<int>(std::lround(window_->width() * dpr));
    const int height = static_cast<int>(std::lround(window_->height() * dpr));
    if (width > 0 && height > 0)
        area_.setAreaSize(width, height);
}

bool VideoChild::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_)
        return false;
    const double dpr = window_->devicePixelRatio();
    switch (event->type()) {
        case QEvent::Resize:
            publishSize();
            return false;
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            phoneWindow_.activateWindow();
            phoneWindow_.setFocus(Qt::MouseFocusReason);
            if (mouse->button() == Qt::LeftButton)
                input_.leftPressed(toPixels(mouse->position(), dpr),
                                   mouse->modifiers().testFlag(Qt::ControlModifier));
            else if (mouse->button() == Qt::RightButton)
                input_.rightPressed();
            else if (mouse->button() == Qt::MiddleButton)
                input_.middlePressed();
            return true;
        }
        case QEvent::MouseMove:
            input_.mouseMoved(toPixels(static_cast<QMouseEvent*>(event)->position(), dpr));
            return true;
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton)
                input_.leftReleased(toPixels(mouse->position(), dpr));
            return true;
        }
        case QEvent::Wheel: {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            input_.wheel(toPixels(wheel->position(), dpr), wheel->angleDelta());
            return true;
        }
        case QEvent::KeyPress:
            input_.keyPressed(*static_cast<QKeyEvent*>(event));
            return true;
        case QEvent::KeyRelease:
            input_.keyReleased(*static_cast<QKeyEvent*>(event));
            return true;
        default:
            return false;
    }
}

}  // namespace zelvo
