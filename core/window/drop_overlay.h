#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include "core/window/chrome_layout.h"

namespace zelvo {

// What a drag carries, for the overlay: "1 archivo · 0 KB", "2 archivos · 2 MB",
// and without a size when a folder is among the paths ("2 archivos"). Sizes
// count whole KB below 1 MiB, whole MB from there; a path that cannot be read
// counts for nothing.
QString dropSummary(const QStringList& paths);

// Over the video while files are dragged onto the window: a dark veil with a
// dashed green border, the upload icon, "Suelta para enviar al teléfono", the
// summary in a pill and where each kind of file goes. A native child, so that
// it stacks above the video child; it ignores the mouse.
class DropOverlay : public QWidget {
  public:
    explicit DropOverlay(QWidget& window);

    // Shows the summary over videoRect (window pixels) at scale (DPI / 96).
    void showOver(const QString& summary, const Box& videoRect, double scale);
    const QString& summary() const { return summary_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString summary_;
    double scale_ = 1.0;
};

}  // namespace zelvo
