#include "core/window/video_child.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlatformSurfaceEvent>
#include <QWheelEvent>
#include <QWidget>
#include <cmath>
#include <memory>
#include <mutex>

#include "core/session/video/video_area.h"
#include "core/session/video/video_output.h"
#include "core/window/input_forwarder.h"
#include "engine/window_system.h"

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
    // On X11, native from the start, so the video window lives inside it. A
    // container that becomes native later (when a native sibling such as the
    // notice or the reconnecting veil appears) would lay its own window over
    // the video. On Wayland a native container is a sub-surface that never
    // gets a buffer of its own, so the compositor never maps it, nor the
    // video inside it: there the video is a sub-surface of the phone window.
    container_->setAttribute(Qt::WA_DontCreateNativeAncestors);
    if (!window_system::isWayland())
        container_->setAttribute(Qt::WA_NativeWindow);
    window_->installEventFilter(this);
    container_->installEventFilter(this);
    if (window_->handle())
        window_system::keepPixelsOnExpose(*window_);
}

void VideoChild::setGeometryPx(const Box& rect, double dpr) {
    const int left = static_cast<int>(std::lround(rect.left / dpr));
    const int top = static_cast<int>(std::lround(rect.top / dpr));
    const int width = std::max(1, static_cast<int>(std::lround(rect.width() / dpr)));
    const int height = std::max(1, static_cast<int>(std::lround(rect.height() / dpr)));
    // Never while the session thread swaps (see VideoArea::surfaceLock).
    const std::lock_guard surface(area_.surfaceLock());
    container_->setGeometry(left, top, width, height);
}

void VideoChild::publishSize() {
    const double dpr = window_->devicePixelRatio();
    const int width = static_cast<int>(std::lround(window_->width() * dpr));
    const int height = static_cast<int>(std::lround(window_->height() * dpr));
    if (width > 0 && height > 0)
        area_.setAreaSize(width, height);
}

// Drags over the video reach the native video window (its container hands
// them on); the phone window, which owns the drop, gets them at its own
// coordinates and answers for them. They go straight to its event handler:
// through the application, a drag move would be sent back to the container,
// the drag's current target.
bool VideoChild::forwardDrag(QEvent* event) {
    const QPoint offset = container_->pos();
    QObject& owner = phoneWindow_;
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            const QPoint at = drag->position().toPoint() + offset;
            std::unique_ptr<QDragMoveEvent> translated;
            if (event->type() == QEvent::DragEnter)
                translated =
                    std::make_unique<QDragEnterEvent>(at, drag->possibleActions(), drag->mimeData(),
                                                      drag->buttons(), drag->modifiers());
            else
                translated =
                    std::make_unique<QDragMoveEvent>(at, drag->possibleActions(), drag->mimeData(),
                                                     drag->buttons(), drag->modifiers());
            owner.event(translated.get());
            drag->setDropAction(translated->dropAction());
            drag->setAccepted(translated->isAccepted());
            return true;
        }
        case QEvent::DragLeave: {
            QDragLeaveEvent leave;
            owner.event(&leave);
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            QDropEvent translated(drop->position() + offset, drop->possibleActions(),
                                  drop->mimeData(), drop->buttons(), drop->modifiers());
            owner.event(&translated);
            drop->setDropAction(translated.dropAction());
            drop->setAccepted(translated.isAccepted());
            return true;
        }
        default:
            return false;
    }
}

bool VideoChild::eventFilter(QObject* watched, QEvent* event) {
    if (watched == container_) {
        // The container hides the video window after this, which on Wayland
        // destroys its surface: the CPU output stops drawing into it first.
        if (event->type() == QEvent::Hide)
            area_.surfaceGate().close();
        else if (event->type() == QEvent::Show)
            area_.surfaceGate().reopen();
        return false;
    }
    if (watched != window_)
        return false;
    if (forwardDrag(event))
        return true;
    const double dpr = window_->devicePixelRatio();
    switch (event->type()) {
        case QEvent::PlatformSurface:
            if (static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceCreated) {
                window_system::keepPixelsOnExpose(*window_);
                area_.surfaceGate().reopen();
            } else {
                area_.surfaceGate().close();
            }
            return false;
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
