#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/screens/gallery_groups.h"
#include "app/services/phone_content/media_store.h"

class QBoxLayout;
class QLabel;

namespace zelvo::app {

class Button;
class GalleryView;
class PhonesService;
class TransferPanel;

// The text of the selection bar: "3 seleccionados · 2 MB", "1 seleccionado · 512 B".
QString selectionText(int count, qint64 bytes);

// Section "Fotos y videos": the current phone's photos and videos as a grid
// of thumbnails grouped by date, with a filter ("Todo", "Fotos", "Videos",
// "Capturas"), a selection, and "Copiar al PC", which copies the originals
// into the PC's downloads folder through the transfer service. The phone's
// last list is shown at once from the phones service and read again in the
// background.
class PhotosScreen : public QWidget {
  public:
    explicit PhotosScreen(PhonesService& phones, QWidget* parent = nullptr);
    ~PhotosScreen() override;

    // Follows the phones service: the current phone, the phone picker, the
    // transfer panel.
    void refresh();

    GalleryView* gallery() const { return gallery_; }
    GalleryFilter filter() const { return filter_; }
    bool loading() const { return loading_; }
    // "Today" for the group labels (tests fix it; by default the clock's).
    void setToday(std::function<QDate()> today) { today_ = std::move(today); }

  protected:
    void resizeEvent(QResizeEvent* e) override;

  private:
    QWidget* header();
    void takePhone();
    QCoro::Task<> load();
    void regroup();
    void setFilter(GalleryFilter filter);
    void toggle(const MediaItem& item, bool selected);
    void showSelection();
    QCoro::Task<> copyToPc();
    void placeFilter();

    PhonesService& phones_;
    std::optional<QString> serial_;
    std::optional<QList<MediaItem>> items_;
    bool loading_ = false;
    bool failed_ = false;
    GalleryFilter filter_ = GalleryFilter::all;
    QHash<qint64, MediaItem> selection_;
    std::function<QDate()> today_;
    int groupCount_ = 0;

    QBoxLayout* headerRow_ = nullptr;
    QWidget* filterBox_ = nullptr;
    QWidget* filterSelector_ = nullptr;
    QBoxLayout* pickerRow_ = nullptr;
    QWidget* picker_ = nullptr;
    QWidget* selectionBar_ = nullptr;
    QLabel* selectionLabel_ = nullptr;
    Button* copy_ = nullptr;
    GalleryView* gallery_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QLabel* placeholderText_ = nullptr;
    Button* retry_ = nullptr;
    TransferPanel* panel_ = nullptr;
};

}  // namespace zelvo::app
