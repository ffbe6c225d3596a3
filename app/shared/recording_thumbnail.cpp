#include "app/shared/recording_thumbnail.h"

#include <QPainter>
#include <QPainterPath>

#include "app/theme/theme.h"

namespace zelvo::app {

namespace {

const QColor kGround{0x0A, 0x0C, 0x10};
const QColor kBadge{0x0E, 0x10, 0x14, 170};

struct Measures {
    qreal margin;
    qreal radius;
    qreal badge;
    qreal icon;
};

constexpr Measures kLarge{10, 12, 40, 22};
constexpr Measures kCompact{3, 4, 22, 14};

// A play triangle filling `box`, nudged right so it looks centred.
void paintPlay(QPainter& p, const QRectF& box) {
    const qreal nudge = box.width() / 12;
    const QPolygonF triangle{
        {box.left() + box.width() * 0.22 + nudge, box.top() + box.height() * 0.12},
        {box.right() - box.width() * 0.12 + nudge, box.center().y()},
        {box.left() + box.width() * 0.22 + nudge, box.bottom() - box.height() * 0.12}};
    p.setPen(Qt::NoPen);
    p.setBrush(theme::text);
    p.drawPolygon(triangle);
}

void paintDuration(QPainter& p, const QRectF& picture, const QString& text) {
    const QFont font = theme::font(12, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const QSizeF size(metrics.horizontalAdvance(text) + 12, metrics.height() + 4);
    const QRectF badge(picture.right() - 6 - size.width(), picture.bottom() - 6 - size.height(),
                       size.width(), size.height());
    p.setPen(Qt::NoPen);
    p.setBrush(kBadge);
    p.drawRoundedRect(badge, 6, 6);
    p.setPen(theme::text);
    p.setFont(font);
    p.drawText(badge, Qt::AlignCenter, text);
}

}  // namespace

void paintRecordingThumbnail(QPainter& p, const QRectF& area, const Recording& recording,
                             bool compact) {
    const Measures& m = compact ? kCompact : kLarge;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(area, kGround);
    const QRectF inner = area.adjusted(m.margin, m.margin, -m.margin, -m.margin);
    QRectF picture = inner;
    if (!recording.thumbnail.isNull() && !inner.isEmpty()) {
        const QSizeF fitted =
            QSizeF(recording.thumbnail.size()).scaled(inner.size(), Qt::KeepAspectRatio);
        picture = QRectF(QPointF(), fitted);
        picture.moveCenter(inner.center());
        QPainterPath rounded;
        rounded.addRoundedRect(picture, m.radius, m.radius);
        p.save();
        p.setClipPath(rounded, Qt::IntersectClip);
        p.drawImage(picture, recording.thumbnail);
        p.restore();
    }
    QRectF badge(0, 0, m.badge, m.badge);
    badge.moveCenter(area.center());
    p.setPen(Qt::NoPen);
    p.setBrush(kBadge);
    p.drawEllipse(badge);
    QRectF icon(0, 0, m.icon, m.icon);
    icon.moveCenter(badge.center());
    paintPlay(p, icon.adjusted(m.icon / 6, m.icon / 6, -m.icon / 6, -m.icon / 6));
    if (!compact && recording.ms > 0) {
        paintDuration(p, picture, recording.duration());
    }
    p.restore();
}

RecordingThumbnail::RecordingThumbnail(Recording recording, bool compact, QWidget* parent)
    : QWidget(parent), recording_(std::move(recording)), compact_(compact) {
}

void RecordingThumbnail::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(rect()), compact_ ? 6 : 12, compact_ ? 6 : 12);
    p.setClipPath(rounded);
    paintRecordingThumbnail(p, rect(), recording_, compact_);
}

}  // namespace zelvo::app
