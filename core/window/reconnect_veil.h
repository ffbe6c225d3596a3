#pragma once

#include <QString>
#include <QWidget>

#include "core/window/chrome_layout.h"

namespace zelvo {

// The layer the window lays over the video while the phone is away
// ("Reconectando…"): the last picture stays, seen through a dark shade of
// fine lines, with the state in a badge at its centre, so a still picture is
// never taken for a live one. The picture itself is not touched. Like the
// notice, it is a native child so that it stacks above the video child;
// without a compositor a child window cannot blend, so the shade is made by
// its mask (every other pixel row). It ignores the mouse.
class ReconnectVeil : public QWidget {
  public:
    explicit ReconnectVeil(QWidget& window);

    // Covers videoRect (window pixels) and shows text in the badge.
    void showOver(const QString& text, const Box& videoRect, double scale);
    // Follows the video area while shown.
    void reposition(const Box& videoRect, double scale);

    const QString& text() const { return text_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QRect badgeRect() const;
    void place(const Box& videoRect, double scale);

    QString text_;
    double scale_ = 1.0;
};

}  // namespace zelvo
