#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

#include "core/window/chrome_layout.h"

namespace zelvo {

// The size in pixels of a notice whose text wraps within maxWidth pixels at
// scale (DPI / 96).
QSize measureNotice(const QString& text, int maxWidth, double scale);

// A short message shown over the bottom of the video for 4.5 or 8 seconds,
// green-edged, or red-edged for texts starting with "Error". It is a native
// child so that it stacks above the video child; rounded corners come from
// its mask. It ignores the mouse.
class NoticeWidget : public QWidget {
  public:
    explicit NoticeWidget(QWidget& window);

    // Shows text centred near the bottom of videoRect (window pixels); a new
    // notice replaces the shown one and restarts its timer. Nothing is shown
    // for an empty text or a video narrower than 80 pixels.
    void showNotice(const QString& text, const Box& videoRect, double scale);
    // Keeps a visible notice at its place after the video moved.
    void reposition(const Box& videoRect, double scale);

    const QString& text() const { return text_; }
    int durationMs() const { return hideTimer_.interval(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool place(const Box& videoRect, double scale);

    QString text_;
    double scale_ = 1.0;
    QTimer hideTimer_;
};

}  // namespace zelvo
