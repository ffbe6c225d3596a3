#include "core/window/notice_widget.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "core/window/chrome_painter.h"
#include "core/window/chrome_texts.h"
#include "core/window/over_video.h"

namespace zelvo {
namespace {

const QColor kPanel(26, 29, 35, 242);
const QColor kOkEdge(0x4A, 0xDE, 0x9F);
const QColor kErrorEdge(0xFF, 0x8A, 0x8E);
const QColor kText(0xE8, 0xEA, 0xED);

QFont noticeFont(double scale) {
    return chromeFont(13 * scale, FontWeight::Semibold);
}

QPainterPath noticeShape(QSizeF size, double scale) {
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(1, 1), size - QSizeF(2, 2)), 12 * scale, 12 * scale);
    return path;
}

}  // namespace

QSize measureNotice(const QString& text, int maxWidth, double scale) {
    const double wrap = std::max(40.0, maxWidth - 28 * scale);
    const QRectF bounds =
        QFontMetricsF(noticeFont(scale))
            .boundingRect(QRectF(0, 0, wrap, 1e6), Qt::TextWordWrap | Qt::AlignHCenter, text);
    return {static_cast<int>(std::ceil(bounds.width() + 28 * scale)) + 2,
            static_cast<int>(std::ceil(20 * scale + bounds.height()))};
}

NoticeWidget::NoticeWidget(QWidget& window) : QWidget(&window, overVideoFlags(true)) {
    prepareOverVideo(*this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    hideTimer_.setSingleShot(true);
    connect(&hideTimer_, &QTimer::timeout, this, &QWidget::hide);
}

void NoticeWidget::showNotice(const QString& text, const Box& videoRect, double scale) {
    text_ = text;
    if (!place(videoRect, scale)) {
        hide();
        return;
    }
    show();
    raise();
    update();
    hideTimer_.start(noticeDurationMs(text_));
}

void NoticeWidget::reposition(const Box& videoRect, double scale) {
    if (isVisible() && !place(videoRect, scale))
        hide();
}

// Geometry in window pixels, converted to the widget's logical units.
bool NoticeWidget::place(const Box& videoRect, double scale) {
    const int m = roundPx(12 * scale);
    if (text_.isEmpty() || videoRect.width() < 80 || parentWidget()->isMinimized())
        return false;
    const int maxWidth = std::min(roundPx(380 * scale), videoRect.width() - 2 * m);
    const QSize size = measureNotice(text_, maxWidth, scale);
    const int x = videoRect.left + (videoRect.width() - size.width()) / 2;
    const int y = videoRect.bottom - 4 * m - size.height();
    scale_ = scale;
    const double dpr = devicePixelRatioF();
    placeOverVideo(*this, QRect(roundPx(x / dpr), roundPx(y / dpr), roundPx(size.width() / dpr),
                                roundPx(size.height() / dpr)));
    // The mask is the whole rounded panel, so the outline drawn just inside
    // it is never clipped.
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, 0, size.width() / dpr, size.height() / dpr), 12 * scale / dpr,
                           12 * scale / dpr);
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
    return true;
}

void NoticeWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double dpr = devicePixelRatioF();
    p.scale(1 / dpr, 1 / dpr);  // draw in device pixels
    p.setRenderHint(QPainter::Antialiasing);
    const QSizeF size(width() * dpr, height() * dpr);
    p.fillRect(QRectF(QPointF(0, 0), size), QColor(14, 16, 20));
    QPen edge(isErrorNotice(text_) ? kErrorEdge : kOkEdge, 1.5 * scale_);
    p.setPen(edge);
    p.setBrush(kPanel);
    p.drawPath(noticeShape(size, scale_));
    p.setFont(noticeFont(scale_));
    p.setPen(kText);
    const double margin = 12 * scale_;
    p.drawText(QRectF(margin, 0, size.width() - 2 * margin, size.height()),
               Qt::AlignCenter | Qt::TextWordWrap, text_);
}

}  // namespace zelvo
