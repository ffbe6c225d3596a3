#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QTimer>

class QWidget;

namespace zelvo {

// Shows the tooltip of the hovered frame button: 250 ms after the mouse
// comes to rest on a button, 60 ms when moving on from a button whose tip
// was showing.
class ButtonTooltip {
  public:
    explicit ButtonTooltip(QWidget& window);

    // The mouse is over a button (rect in the window's logical units).
    void hover(const QString& text, QPoint globalPos, QRect rect);
    // Not over any button, or tooltips are off (full screen).
    void clear();

    const QString& pendingText() const { return text_; }

  private:
    void showNow();

    QWidget& window_;
    QString text_;
    QPoint globalPos_;
    QRect rect_;
    bool showing_ = false;
    QTimer delay_;
};

}  // namespace zelvo
