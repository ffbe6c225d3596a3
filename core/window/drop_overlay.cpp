#include "core/window/drop_overlay.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "core/window/chrome_painter.h"
#include "core/window/chrome_texts.h"
#include "core/window/icon_path.h"
#include "core/window/toolbar_buttons.h"

namespace zelvo {
namespace {

const QColor kVeil(14, 16, 20, 219);
const QColor kGreen(0x4A, 0xDE, 0x9F);
const QColor kTile(0x4A, 0xDE, 0x9F, 40);
const QColor kPill(255, 255, 255, 26);
const QColor kText(0xE8, 0xEA, 0xED);
const QColor kDim(0x9A, 0xA0, 0xA6);

}  // namespace

QString dropSummary(const QStringList& paths) {
    bool folder = false;
    quint64 total = 0;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            folder = true;
        } else if (info.exists()) {
            total += static_cast<quint64>(info.size());
        }
    }
    QString text = QString::number(paths.size()) + (paths.size() == 1 ? " archivo" : " archivos");
    if (!folder) {
        text += total < 1048576 ? " · " + QString::number(total / 1024) + " KB"
                                : " · " + QString::number(total / 1048576) + " MB";
    }
    return text;
}

DropOverlay::DropOverlay(QWidget& window) : QWidget(&window) {
    setAttribute(Qt::WA_NativeWindow);  // above the video child, itself native
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void DropOverlay::showOver(const QString& summary, const Box& videoRect, double scale) {
    summary_ = summary;
    scale_ = scale;
    if (videoRect.width() <= 0 || videoRect.height() <= 0) {
        hide();
        return;
    }
    const double dpr = devicePixelRatioF();
    setGeometry(QRect(roundPx(videoRect.left / dpr), roundPx(videoRect.top / dpr),
                      roundPx(videoRect.width() / dpr), roundPx(videoRect.height() / dpr)));
    show();
    raise();
    update();
}

// Laid out in device pixels from the middle m of the overlay's height.
void DropOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double dpr = devicePixelRatioF();
    p.scale(1 / dpr, 1 / dpr);
    const double s = scale_;
    const double w = width() * dpr, h = height() * dpr, m = h / 2;
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRectF(0, 0, w, h), kVeil);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);

    QPen dashed(kGreen, 2 * s, Qt::DashLine);
    p.setPen(dashed);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(14 * s, 14 * s, w - 28 * s, h - 28 * s), 16 * s, 16 * s);

    const double tile = 72 * s;
    const QRectF tileRect((w - tile) / 2, m - 150 * s, tile, tile);
    p.setPen(Qt::NoPen);
    p.setBrush(kTile);
    p.drawRoundedRect(tileRect, 20 * s, 20 * s);
    const QPainterPath icon = parseIconPath(buttonIconPath(11));
    p.save();
    const double iconSize = 32 * s;
    p.translate(tileRect.center() - QPointF(iconSize / 2, iconSize / 2));
    p.scale(iconSize / 24, iconSize / 24);
    QPen stroke(kGreen, 2.6 * s * 24 / iconSize, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(stroke);
    p.setBrush(Qt::NoBrush);
    p.drawPath(icon);
    p.restore();

    const auto line = [&](const QString& text, const QFont& font, const QColor& colour, double top,
                          double height) {
        p.setFont(font);
        p.setPen(colour);
        p.drawText(QRectF(24 * s, top, w - 48 * s, height), Qt::AlignCenter, text);
    };
    line("Suelta para enviar al teléfono", chromeFont(19 * s, FontWeight::Bold), kText, m - 68 * s,
         56 * s);

    const QFont small = chromeFont(13 * s, FontWeight::Regular);
    const double pillWidth = QFontMetricsF(small).horizontalAdvance(summary_) + 28 * s;
    const QRectF pill((w - pillWidth) / 2, m, pillWidth, 34 * s);
    p.setPen(Qt::NoPen);
    p.setBrush(kPill);
    p.drawRoundedRect(pill, 17 * s, 17 * s);
    p.setFont(small);
    p.setPen(kText);
    p.drawText(pill, Qt::AlignCenter, summary_);

    line("Fotos y videos → Galería", small, kDim, m + 50 * s, 22 * s);
    line(".apk → se instala", small, kDim, m + 74 * s, 22 * s);
    line("Otros archivos → Descargas", small, kDim, m + 98 * s, 22 * s);
}

}  // namespace zelvo
