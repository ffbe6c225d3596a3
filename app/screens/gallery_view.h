#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QSet>
#include <functional>
#include <map>

#include "app/screens/gallery_groups.h"
#include "app/services/phone_content/thumbnail_cache.h"

class QLabel;

namespace zelvo::app {

// One photo or video of the gallery: its thumbnail filling the square, a
// selection circle at the top left, for videos a "▶ mm:ss" badge at the
// bottom right, and a green frame while selected. A click toggles it.
class MediaCell : public QAbstractButton {
  public:
    explicit MediaCell(MediaItem item, QWidget* parent = nullptr);
    const MediaItem& item() const { return item_; }
    // Shows the decoded thumbnail (nothing: the cell stays without one).
    void setThumbnail(const Thumbnail& picture);
    bool hasPicture() const { return !picture_.isNull(); }
    QSize pictureSize() const { return picture_.size(); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    MediaItem item_;
    QImage picture_;
};

// The gallery's groups: a grey label over a grid of square cells (at most
// kMaxCell wide, kGap apart). Only the cells on screen exist: a cell is made
// (and asks the thumbnail cache for its picture) when it scrolls into view,
// and leaves (dropping its request) when it scrolls out.
class GalleryView : public QAbstractScrollArea {
  public:
    static constexpr int kMaxCell = ThumbnailCache::kSide;
    static constexpr int kGap = 8;
    static constexpr int kLabelHeight = 40;

    // `onToggle` is called with an item the user selected or unselected.
    explicit GalleryView(std::function<void(const MediaItem&, bool)> onToggle,
                         QWidget* parent = nullptr);
    ~GalleryView() override;

    // Shows `groups` with thumbnails from `cache` (kept: it outlives the view).
    void setGroups(QList<MediaGroup> groups, ThumbnailCache* cache);
    void setSelection(const QSet<qint64>& ids);
    // The cells on screen now, top to bottom.
    QList<MediaCell*> cells() const;
    QList<QLabel*> groupLabels() const;
    int contentHeight() const { return height_; }

  protected:
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    void relayout();
    void placeCells();
    void dropCell(std::map<int, MediaCell*>::iterator it);
    void showThumbnail(qint64 id);

    struct Band {
        int labelTop = 0;
        int rowsTop = 0;
        int first = 0;  // index of the group's first item in the whole list
    };

    std::function<void(const MediaItem&, bool)> onToggle_;
    QList<MediaGroup> groups_;
    QPointer<ThumbnailCache> cache_;
    QSet<qint64> selection_;
    std::vector<Band> bands_;
    int columns_ = 1;
    int cell_ = kMaxCell;
    int height_ = 0;
    std::map<int, MediaCell*> cells_;  // by index in the whole list
    std::map<int, QLabel*> labels_;    // by group
};

}  // namespace zelvo::app
