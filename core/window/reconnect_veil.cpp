#include "core/window/reconnect_veil.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "core/window/chrome_painter.h"
#include "core/window/over_video.h"

namespace zelvo {
namespace {

const QColor kShade(14, 16, 20);
const QColor kBadge(26, 29, 35);
const QColor kEdge(0xF5, 0xB4, 0x4A);  // the amber of the status dot
const QColor kText(0xE8, 0xEA, 0xED);

QFont badgeFont(double scale) {
    return chromeFont(14 * scale, FontWeight::Semibold);
}

}  // namespace

ReconnectVeil::ReconnectVeil(QWidget& window) : QWidget(&window, overVideoFlags(true)) {
    setObjectName("reconnectVeil");
    prepareOverVideo(*this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void ReconnectVeil::showOver(const QString& text, const Box& videoRect, double scale) {
    text_ = text;
    // Placed before it shows: a popup (Wayland) is positioned once, when
    // it appears.
    place(videoRect, scale);
    show();
    raise();
}

// The badge, in the widget's logical units: the text with a margin, centred.
QRect ReconnectVeil::badgeRect() const {
    const double dpr = devicePixelRatioF();
    const QFontMetrics metrics(badgeFont(scale_ / dpr));
    const int w = metrics.horizontalAdvance(text_) + roundPx(40 * scale_ / dpr);
    const int h = metrics.height() + roundPx(24 * scale_ / dpr);
    return {(width() - w) / 2, (height() - h) / 2, w, h};
}

void ReconnectVeil::reposition(const Box& videoRect, double scale) {
    if (isVisible())
        place(videoRect, scale);
}

void ReconnectVeil::place(const Box& videoRect, double scale) {
    scale_ = scale;
    const double dpr = devicePixelRatioF();
    placeOverVideo(*this, QRect(roundPx(videoRect.left / dpr), roundPx(videoRect.top / dpr),
                                std::max(1, roundPx(videoRect.width() / dpr)),
                                std::max(1, roundPx(videoRect.height() / dpr))));
    // Every other row of the shade, plus the whole badge.
    QRegion shape;
    for (int y = 0; y < height(); y += 2)
        shape += QRect(0, y, width(), 1);
    QPainterPath badge;
    badge.addRoundedRect(badgeRect(), 10 * scale / dpr, 10 * scale / dpr);
    shape += QRegion(badge.toFillPolygon().toPolygon());
    setMask(shape);
    update();
}

void ReconnectVeil::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kShade);
    p.setRenderHint(QPainter::Antialiasing);
    const double dpr = devicePixelRatioF();
    const QRect badge = badgeRect();
    p.setPen(QPen(kEdge, 1.5 * scale_ / dpr));
    p.setBrush(kBadge);
    p.drawRoundedRect(QRectF(badge).adjusted(1, 1, -1, -1), 10 * scale_ / dpr, 10 * scale_ / dpr);
    p.setFont(badgeFont(scale_ / dpr));
    p.setPen(kText);
    p.drawText(badge, Qt::AlignCenter, text_);
}

}  // namespace zelvo
