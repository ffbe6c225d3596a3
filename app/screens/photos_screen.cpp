#include "app/screens/photos_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "app/screens/gallery_view.h"
#include "app/services/phones_service.h"
#include "app/shared/controls.h"
#include "app/shared/transfer_panel.h"
#include "app/theme/theme.h"

namespace zelvo::app {

namespace {

// Below this width the filter goes under the title.
constexpr int kHeaderInRow = 760;

const char* const kFilterLabels[] = {"Todo", "Fotos", "Videos", "Capturas"};

}  // namespace

QString selectionText(int count, qint64 bytes) {
    return QString::number(count) + " " + (count == 1 ? "seleccionado" : "seleccionados") + " · " +
           sizeText(bytes);
}

PhotosScreen::PhotosScreen(PhonesService& phones, QWidget* parent)
    : QWidget(parent), phones_(phones), today_([] { return QDate::currentDate(); }) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 28, 32, 16);
    column->setSpacing(16);
    column->addWidget(header());

    pickerRow_ = new QHBoxLayout;
    pickerRow_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(pickerRow_);

    selectionBar_ = new Card(12, 12);
    auto* bar = new QHBoxLayout(selectionBar_);
    bar->setContentsMargins(16, 10, 12, 10);
    bar->setSpacing(10);
    selectionLabel_ =
        static_cast<QLabel*>(label({}, theme::font(14, QFont::DemiBold), theme::text));
    bar->addWidget(selectionLabel_, 1, Qt::AlignVCenter);
    bar->addWidget(new Button("Quitar selección", [this] {
        selection_.clear();
        showSelection();
    }));
    copy_ = new Button("Copiar al PC", {}, Button::ButtonStyle::primary);
    bar->addWidget(copy_);
    column->addWidget(selectionBar_);

    gallery_ =
        new GalleryView([this](const MediaItem& item, bool selected) { toggle(item, selected); });
    column->addWidget(gallery_, 1);

    placeholder_ = new QWidget;
    auto* centre = new QVBoxLayout(placeholder_);
    centre->addStretch(1);
    placeholderText_ =
        static_cast<QLabel*>(label({}, theme::font(15), theme::grey, 0, Qt::AlignCenter));
    centre->addWidget(placeholderText_);
    retry_ = new Button("Intentar de nuevo", [this] { load(); });
    centre->addLayout(centered(retry_));
    centre->addStretch(1);
    column->addWidget(placeholder_, 1);

    panel_ = new TransferPanel(phones_.transfers());
    column->addWidget(panel_);
    connect(&phones_.transfers(), &Transfers::changed, this,
            [this] { panel_->setVisible(!phones_.transfers().list().isEmpty()); });

    regroup();  // no phone yet: its placeholder
    refresh();
}

PhotosScreen::~PhotosScreen() = default;

QWidget* PhotosScreen::header() {
    auto* box = new QWidget;
    // As high as its texts need at its width, never squeezed by the grid.
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    headerRow_ = new QBoxLayout(QBoxLayout::LeftToRight, box);
    headerRow_->setContentsMargins(0, 0, 0, 0);
    headerRow_->setSpacing(16);
    auto* titles = new QWidget;
    auto* texts = new QVBoxLayout(titles);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(6);
    texts->addWidget(label("Fotos y videos", theme::font(24, QFont::Bold), theme::text));
    auto* line = static_cast<QLabel*>(
        label("La galería del teléfono, lista para copiar al PC en su calidad original.",
              theme::font(14), theme::grey));
    line->setWordWrap(true);
    texts->addWidget(line);
    headerRow_->addWidget(titles, 1);
    filterBox_ = new QWidget;
    auto* filterRow = new QHBoxLayout(filterBox_);
    filterRow->setContentsMargins(0, 0, 0, 0);
    headerRow_->addWidget(filterBox_, 0, Qt::AlignTop);
    placeFilter();
    return box;
}

void PhotosScreen::placeFilter() {
    std::vector<SegmentedSelector::Option> options;
    for (int i = 0; i < 4; ++i) {
        options.push_back({QString::number(i), kFilterLabels[i], {}, {}});
    }
    // The old selector may be handling the click that changed the filter.
    if (filterSelector_) {
        filterSelector_->hide();
        filterSelector_->deleteLater();
    }
    filterSelector_ = new SegmentedSelector(
        std::move(options), QString::number(static_cast<int>(filter_)),
        [this](const QString& value) { setFilter(static_cast<GalleryFilter>(value.toInt())); });
    filterBox_->layout()->addWidget(filterSelector_);
}

void PhotosScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const auto direction =
        e->size().width() >= kHeaderInRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (headerRow_->direction() != direction) {
        headerRow_->setDirection(direction);
        headerRow_->parentWidget()->updateGeometry();
    }
}

void PhotosScreen::refresh() {
    if (picker_) {
        picker_->hide();
        picker_->deleteLater();
    }
    picker_ = phoneSelector(phones_);
    if (picker_) {
        pickerRow_->addWidget(picker_);
    }
    panel_->setVisible(!phones_.transfers().list().isEmpty());
    takePhone();
    showSelection();
}

void PhotosScreen::takePhone() {
    const PhonePtr actual = phones_.actual();
    const std::optional<QString> shown =
        actual && actual->connected() ? std::optional(actual->serial) : std::nullopt;
    if (shown == serial_) {
        return;
    }
    serial_ = shown;
    selection_.clear();
    items_ = serial_ ? phones_.keptMedia(*serial_) : std::nullopt;
    failed_ = false;
    loading_ = false;
    regroup();
    if (serial_) {
        load();
    }
}

QCoro::Task<> PhotosScreen::load() {
    if (!serial_) {
        co_return;
    }
    const QString serial = *serial_;
    loading_ = true;
    failed_ = false;
    regroup();
    QPointer<PhotosScreen> self(this);
    const std::optional<QList<MediaItem>> list = co_await listMedia(serial);
    if (!self || serial_ != serial) {
        co_return;  // the user moved on
    }
    loading_ = false;
    if (!list) {
        failed_ = true;
        regroup();
        co_return;
    }
    phones_.keepMedia(serial, *list);
    items_ = *list;
    QHash<qint64, MediaItem> kept;
    for (const MediaItem& m : *list) {
        if (selection_.contains(m.id)) {
            kept.insert(m.id, m);
        }
    }
    selection_ = kept;
    regroup();
    showSelection();
}

void PhotosScreen::regroup() {
    QList<MediaGroup> groups =
        items_ ? groupMedia(*items_, filter_, today_()) : QList<MediaGroup>();
    groupCount_ = static_cast<int>(groups.size());
    gallery_->setGroups(std::move(groups), serial_ ? &phones_.thumbnails(*serial_) : nullptr);
    gallery_->setSelection({selection_.keyBegin(), selection_.keyEnd()});
    gallery_->setVisible(groupCount_ > 0);
    placeholder_->setVisible(groupCount_ == 0);
    retry_->setVisible(false);
    if (!serial_) {
        placeholderText_->setText("Conecta el teléfono para ver su galería");
    } else if (failed_) {
        placeholderText_->setText("No se pudo leer la galería del teléfono");
        retry_->setVisible(true);
    } else if (!items_ || loading_) {
        placeholderText_->setText("Leyendo la galería…");
    } else {
        placeholderText_->setText("No hay nada para mostrar");
    }
}

void PhotosScreen::setFilter(GalleryFilter filter) {
    filter_ = filter;
    placeFilter();
    regroup();
}

void PhotosScreen::toggle(const MediaItem& item, bool selected) {
    if (selected) {
        selection_.insert(item.id, item);
    } else {
        selection_.remove(item.id);
    }
    showSelection();
}

void PhotosScreen::showSelection() {
    qint64 bytes = 0;
    for (const MediaItem& m : selection_) {
        bytes += m.size;
    }
    selectionBar_->setVisible(!selection_.isEmpty());
    selectionLabel_->setText(selectionText(static_cast<int>(selection_.size()), bytes));
    copy_->setAction(serial_ ? std::function<void()>([this] { copyToPc(); }) : nullptr);
    gallery_->setSelection({selection_.keyBegin(), selection_.keyEnd()});
}

QCoro::Task<> PhotosScreen::copyToPc() {
    if (!serial_ || selection_.isEmpty()) {
        co_return;
    }
    const QString serial = *serial_;
    QList<Transfers::PhoneFile> files;
    for (const MediaItem& m : *items_) {  // in the gallery's order
        if (selection_.contains(m.id)) {
            files.append({m.size, m.path});
        }
    }
    QPointer<PhotosScreen> self(this);
    PhonesService* phones = &phones_;
    const AppResult<QString> downloads = co_await phones->downloadsFolder();
    if (!downloads) {
        if (self) {
            showProblemDialog(window(), "No se pudo copiar",
                              "No se encontró la carpeta de descargas del PC.");
        }
        co_return;
    }
    phones->transfers().fetch(serial, files, downloads.value() + "/Zelvo Mirror");
    if (self) {
        selection_.clear();
        showSelection();
    }
}

}  // namespace zelvo::app
