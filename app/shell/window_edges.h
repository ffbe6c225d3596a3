#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QWindow>

class QWidget;

namespace zelvo::app {

// The edges of a frameless window a point lies on: within `border` pixels
// of a side, corners where two meet; none when maximised or full screen.
Qt::Edges edgesAt(QPoint point, QSize size, int border);

// Lets a frameless top-level window be resized from its edges and corners
// as a framed one is: the pointer turns into the resize cursor over the
// 6-pixel border, and a primary press there starts the window manager's
// resize. It watches the window's native events, before any child widget
// sees them, so it works whatever covers the border.
class WindowEdges : public QObject {
  public:
    static constexpr int kBorder = 6;

    // Watches the window's native window from its first show on; owned by
    // the window.
    explicit WindowEdges(QWidget& window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void showCursorFor(Qt::Edges edges, QPoint point);
    void watchNativeWindow();

    QWidget& window_;
    QPointer<QWindow> watched_;
    bool resizeCursorShown_ = false;
};

}  // namespace zelvo::app
