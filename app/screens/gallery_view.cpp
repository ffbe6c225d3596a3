#include "app/screens/gallery_view.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollBar>
#include <cmath>

#include "app/shared/controls.h"
#include "app/theme/theme.h"

namespace zelvo::app {

namespace {

constexpr int kCircle = 20;
constexpr int kCellRadius = 8;

}  // namespace

// ---------------------------------------------------------------- cell

MediaCell::MediaCell(MediaItem item, QWidget* parent) : QAbstractButton(parent), item_(item) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(item_.isVideo ? "Video" : "Foto");
    setFocusPolicy(Qt::TabFocus);
}

void MediaCell::setThumbnail(const Thumbnail& picture) {
    picture_ = picture.value_or(QImage());
    update();
}

void MediaCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, kCellRadius, kCellRadius);
    p.fillPath(shape, theme::card);
    if (!picture_.isNull()) {
        // Fills the square: the picture's middle, cut to the cell's shape.
        const QSizeF shown =
            QSizeF(picture_.size()).scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(frame.center().x() - shown.width() / 2,
                            frame.center().y() - shown.height() / 2, shown.width(), shown.height());
        p.save();
        p.setClipPath(shape);
        p.drawImage(target, picture_);
        p.restore();
    }

    const QRectF circle(8, 8, kCircle, kCircle);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(isChecked() ? theme::green : QColor(0, 0, 0, 110));
    p.drawEllipse(circle.adjusted(1, 1, -1, -1));
    if (isChecked()) {
        QPainterPath tick;
        tick.moveTo(circle.left() + 5.5, circle.center().y());
        tick.lineTo(circle.left() + 8.5, circle.center().y() + 3);
        tick.lineTo(circle.right() - 5, circle.top() + 6.5);
        p.setPen(QPen(theme::background, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    }

    if (item_.isVideo) {
        const QFont font = theme::font(11, QFont::DemiBold);
        const QString badge = QStringLiteral("▶ ") + item_.durationText();
        const int textWidth = QFontMetrics(font).horizontalAdvance(badge);
        const QRectF pill(frame.right() - textWidth - 14 - 6, frame.bottom() - 20 - 6,
                          textWidth + 14, 20);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 160));
        p.drawRoundedRect(pill, 10, 10);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(pill, Qt::AlignCenter, badge);
    }

    if (isChecked()) {
        p.setPen(QPen(theme::green, 3));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), kCellRadius, kCellRadius);
    }
}

// ---------------------------------------------------------------- view

GalleryView::GalleryView(std::function<void(const MediaItem&, bool)> onToggle, QWidget* parent)
    : QAbstractScrollArea(parent), onToggle_(std::move(onToggle)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
}

GalleryView::~GalleryView() {
    // The cells leave with the view: their requests go too.
    while (!cells_.empty()) {
        dropCell(cells_.begin());
    }
}

void GalleryView::setGroups(QList<MediaGroup> groups, ThumbnailCache* cache) {
    while (!cells_.empty()) {
        dropCell(cells_.begin());
    }
    for (auto& [group, label] : labels_) {
        delete label;
    }
    labels_.clear();
    if (cache_ != cache) {
        if (cache_) {
            disconnect(cache_, nullptr, this, nullptr);
        }
        cache_ = cache;
        if (cache_) {
            connect(cache_, &ThumbnailCache::ready, this, &GalleryView::showThumbnail);
        }
    }
    groups_ = std::move(groups);
    relayout();
}

void GalleryView::setSelection(const QSet<qint64>& ids) {
    selection_ = ids;
    for (auto& [index, cell] : cells_) {
        cell->setChecked(selection_.contains(cell->item().id));
    }
}

QList<MediaCell*> GalleryView::cells() const {
    QList<MediaCell*> out;
    for (const auto& [index, cell] : cells_) {
        out.append(cell);
    }
    return out;
}

QList<QLabel*> GalleryView::groupLabels() const {
    QList<QLabel*> out;
    for (const auto& [group, label] : labels_) {
        out.append(label);
    }
    return out;
}

void GalleryView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    relayout();
}

void GalleryView::scrollContentsBy(int, int) {
    placeCells();
}

void GalleryView::relayout() {
    const int width = std::max(1, viewport()->width());
    columns_ = std::max(1, static_cast<int>(std::ceil(double(width + kGap) / (kMaxCell + kGap))));
    cell_ = std::max(1, std::min(kMaxCell, (width - kGap * (columns_ - 1)) / columns_));
    bands_.clear();
    int y = 0;
    int first = 0;
    for (const MediaGroup& g : groups_) {
        const int rows = static_cast<int>((g.items.size() + columns_ - 1) / columns_);
        bands_.push_back({y, y + kLabelHeight, first});
        y += kLabelHeight + rows * cell_ + std::max(0, rows - 1) * kGap + 2 * kGap;
        first += static_cast<int>(g.items.size());
    }
    height_ = y;
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, height_ - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(cell_ + kGap);
    placeCells();
}

void GalleryView::placeCells() {
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    std::map<int, MediaCell*> kept;
    std::map<int, QLabel*> keptLabels;
    for (size_t g = 0; g < bands_.size(); ++g) {
        const Band& band = bands_[g];
        const MediaGroup& group = groups_[static_cast<qsizetype>(g)];
        const int groupIndex = static_cast<int>(g);
        if (band.labelTop < bottom && band.rowsTop > top) {
            auto found = labels_.find(groupIndex);
            QLabel* l = nullptr;
            if (found != labels_.end()) {
                l = found->second;
                labels_.erase(found);
            } else {
                l = static_cast<QLabel*>(label(group.label, theme::font(14, QFont::DemiBold),
                                               theme::grey, 0, Qt::AlignLeft, viewport()));
                l->show();
            }
            l->setGeometry(0, band.labelTop - top + 8, viewport()->width(), kLabelHeight - 12);
            keptLabels[groupIndex] = l;
        }
        const int count = static_cast<int>(group.items.size());
        const int rows = (count + columns_ - 1) / columns_;
        const int step = cell_ + kGap;
        const int firstRow = std::max(0, (top - band.rowsTop) / step);
        for (int row = firstRow; row < rows; ++row) {
            const int y = band.rowsTop + row * step;
            if (y >= bottom) {
                break;
            }
            if (y + cell_ <= top) {
                continue;
            }
            for (int column = 0; column < columns_; ++column) {
                const int i = row * columns_ + column;
                if (i >= count) {
                    break;
                }
                const int index = band.first + i;
                MediaCell* cell = nullptr;
                if (auto found = cells_.find(index); found != cells_.end()) {
                    cell = found->second;
                    cells_.erase(found);
                } else {
                    const MediaItem& item = group.items[i];
                    cell = new MediaCell(item, viewport());
                    cell->setChecked(selection_.contains(item.id));
                    connect(cell, &QAbstractButton::clicked, this,
                            [this, cell](bool checked) { onToggle_(cell->item(), checked); });
                    if (cache_) {
                        if (const auto known = cache_->request(item)) {
                            cell->setThumbnail(*known);
                        }
                    }
                    cell->show();
                }
                cell->setGeometry(column * step, y - top, cell_, cell_);
                kept[index] = cell;
            }
        }
    }
    while (!cells_.empty()) {
        dropCell(cells_.begin());
    }
    for (auto& [group, l] : labels_) {
        delete l;
    }
    cells_ = std::move(kept);
    labels_ = std::move(keptLabels);
}

void GalleryView::dropCell(std::map<int, MediaCell*>::iterator it) {
    MediaCell* cell = it->second;
    cells_.erase(it);
    if (cache_) {
        cache_->forget(cell->item().id);
    }
    // Not at once: the cell may be the one whose click is being handled. Its
    // picture goes now.
    cell->setThumbnail(std::nullopt);
    cell->hide();
    cell->deleteLater();
}

void GalleryView::showThumbnail(qint64 id) {
    if (!cache_) {
        return;
    }
    for (auto& [index, cell] : cells_) {
        if (cell->item().id == id) {
            cell->setThumbnail(cache_->cached(id));
        }
    }
}

}  // namespace zelvo::app
