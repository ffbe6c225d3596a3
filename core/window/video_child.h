#pragma once

#include <QObject>
#include <QWindow>

#include "core/window/chrome_layout.h"

class QWidget;

namespace zelvo {

class InputForwarder;
class VideoArea;

// The native child window the session thread draws the video into. It sits
// in a container widget at the frame's video area, publishes its size in
// device pixels for the video output, and hands the mouse, wheel and keys
// that land on it to the input forwarder. The phone window never paints it.
class VideoChild : public QObject {
  public:
    // Prepares the window as an OpenGL surface before it is first shown.
    VideoChild(QWidget& phoneWindow, VideoArea& area, InputForwarder& input);

    QWindow* window() { return window_; }
    QWidget* container() { return container_; }

    // Moves the child to rect, given in the phone window's device pixels.
    void setGeometryPx(const Box& rect, double devicePixelRatio);

  protected:
    bool forwardDrag(QEvent* event);
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void publishSize();

    QWidget& phoneWindow_;
    VideoArea& area_;
    InputForwarder& input_;
    QWindow* window_;     // owned by the container
    QWidget* container_;  // owned by the phone window
};

}  // namespace zelvo
