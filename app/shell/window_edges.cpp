#include "app/shell/window_edges.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace zelvo::app {
namespace {

Qt::CursorShape cursorFor(Qt::Edges edges) {
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        const bool falling =
            edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

}  // namespace

Qt::Edges edgesAt(QPoint point, QSize size, int border) {
    Qt::Edges edges;
    if (point.x() < border)
        edges |= Qt::LeftEdge;
    else if (point.x() >= size.width() - border)
        edges |= Qt::RightEdge;
    if (point.y() < border)
        edges |= Qt::TopEdge;
    else if (point.y() >= size.height() - border)
        edges |= Qt::BottomEdge;
    return edges;
}

WindowEdges::WindowEdges(QWidget& window) : QObject(&window), window_(window) {
    window_.installEventFilter(this);
    watchNativeWindow();
}

// The native window comes with the first show, and again when flags change.
void WindowEdges::watchNativeWindow() {
    QWindow* handle = window_.windowHandle();
    if (handle && handle != watched_) {
        handle->installEventFilter(this);
        watched_ = handle;
    }
}

void WindowEdges::showCursorFor(Qt::Edges edges, QPoint point) {
    QWindow* handle = window_.windowHandle();
    if (edges) {
        handle->setCursor(cursorFor(edges));
        resizeCursorShown_ = true;
        return;
    }
    if (!resizeCursorShown_)
        return;
    // Back to the cursor of the widget under the pointer (a widget without
    // one of its own has its parent's).
    QWidget* under = window_.childAt(point);
    handle->setCursor(under ? under->cursor() : window_.cursor());
    resizeCursorShown_ = false;
}

bool WindowEdges::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange)
            watchNativeWindow();
        return false;
    }
    const bool mouse =
        event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress;
    if (!mouse)
        return false;
    const auto* e = static_cast<QMouseEvent*>(event);
    const QPoint point = e->position().toPoint();
    const bool framed = !(window_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    // While a button is held the pointer belongs to whoever it was pressed on.
    if (event->type() == QEvent::MouseMove && e->buttons() != Qt::NoButton)
        return false;
    const Qt::Edges edges = framed ? edgesAt(point, window_.size(), kBorder) : Qt::Edges{};
    if (event->type() == QEvent::MouseMove) {
        showCursorFor(edges, point);
        return bool(edges);  // the border is not the widgets' beneath it
    }
    if (e->button() == Qt::LeftButton && edges) {
        window_.windowHandle()->startSystemResize(edges);
        return true;
    }
    return false;
}

}  // namespace zelvo::app
