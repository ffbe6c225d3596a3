#include "app/screens/file_pane.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "app/services/phone_text.h"
#include "app/services/transfers.h"
#include "app/shared/controls.h"
#include "app/shared/outside_text.h"
#include "app/theme/theme.h"

namespace zelvo::app {

namespace {

const QColor kFolderBadge{0x2E, 0x33, 0x3E};
const QColor kGreyBadge{0x5A, 0x62, 0x70};

// ---------------------------------------------------------------- badges

QColor badgeColour(const QString& ext) {
    static const std::pair<QStringList, QColor> kColours[] = {
        {{"mp4", "mkv", "mov", "webm", "3gp"}, theme::red},
        {{"jpg", "jpeg", "png", "gif", "webp", "heic", "doc", "docx"}, theme::blue},
        {{"pdf", "ppt", "pptx"}, theme::amber},
        {{"apk", "xls", "xlsx"}, theme::green},
        {{"zip", "rar", "7z", "mp3", "m4a", "ogg", "opus", "wav"}, theme::purple},
    };
    for (const auto& [extensions, colour] : kColours) {
        if (extensions.contains(ext)) {
            return colour;
        }
    }
    return kGreyBadge;
}

// ---------------------------------------------------------------- small widgets

// A label that shows its text on one line, cut with an ellipsis at its width.
class ElidedLabel : public QLabel {
  public:
    explicit ElidedLabel(QWidget* parent = nullptr) : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setMinimumWidth(20);
    }
    void setFullText(const QString& text) {
        full_ = readableName(text);
        setToolTip(plainToolTip(full_));
        elide();
    }
    const QString& fullText() const { return full_; }

  protected:
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        elide();
    }

  private:
    void elide() { setText(fontMetrics().elidedText(full_, Qt::ElideRight, width())); }
    QString full_;
};

// A quick-folder chip: highlighted for the current folder.
class ChipButton : public QAbstractButton {
  public:
    ChipButton(const QString& text, QWidget* parent = nullptr) : QAbstractButton(parent) {
        setText(text);
        setAccessibleName(text);
        setCheckable(true);
        setFont(theme::font(12, QFont::Medium));
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 24, 28}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(isEnabled() ? 1.0 : 0.45);
        QColor fill = isChecked() ? QColor(0x4A, 0xDE, 0x9F, 40) : theme::panel;
        p.setPen(QPen(isChecked() ? theme::green : theme::border, 1));
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        p.setPen(isChecked() ? theme::green : theme::lightGrey);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// A small turning arc while a folder loads.
class Spinner : public QWidget {
  public:
    explicit Spinner(QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName("cargando");
        timer_.setInterval(30);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            angle_ = (angle_ + 12) % 360;
            update();
        });
    }

  protected:
    void showEvent(QShowEvent*) override { timer_.start(); }
    void hideEvent(QHideEvent*) override { timer_.stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(theme::green, 3, Qt::SolidLine, Qt::RoundCap));
        const QRectF box(width() / 2.0 - 12, height() / 2.0 - 12, 24, 24);
        p.drawArc(box, -angle_ * 16, 270 * 16);
    }

  private:
    QTimer timer_;
    int angle_ = 0;
};

// ---------------------------------------------------------------- rows

class EntryDelegate : public QStyledItemDelegate {
  public:
    EntryDelegate(EntryModel& model, QObject* parent)
        : QStyledItemDelegate(parent), model_(model) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), EntryList::kRowHeight};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const FolderEntry& e = model_.at(index.row());
        const bool selected = model_.isSelected(e);
        const QRect r = option.rect;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (selected) {
            p->fillRect(r, QColor(0x4A, 0xDE, 0x9F, 26));
        }
        // Selection box, centred in its click area.
        const QRectF box(r.left() + (EntryList::kBoxArea - 18) / 2.0, r.center().y() - 8.5, 18, 18);
        if (selected) {
            p->setPen(Qt::NoPen);
            p->setBrush(theme::green);
            p->drawRoundedRect(box, 5, 5);
            p->setPen(QPen(theme::background, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPainterPath tick;
            tick.moveTo(box.left() + 4.5, box.center().y());
            tick.lineTo(box.left() + 7.5, box.bottom() - 5);
            tick.lineTo(box.right() - 4, box.top() + 5);
            p->drawPath(tick);
        } else {
            p->setPen(QPen(theme::grey, 1.5));
            p->setBrush(Qt::NoBrush);
            p->drawRoundedRect(box, 5, 5);
        }
        // Type badge.
        const Badge badge = badgeOf(e);
        const QRectF badgeBox(r.left() + EntryList::kBoxArea, r.center().y() - 15.5, 32, 32);
        p->setPen(Qt::NoPen);
        p->setBrush(e.folder ? kFolderBadge : badge.colour.darker(260));
        p->drawRoundedRect(badgeBox, 8, 8);
        if (e.folder) {
            p->drawPixmap(
                badgeBox.topLeft() + QPointF(7, 7),
                trace(icons::folder, 18, theme::amber, 2, 24, p->device()->devicePixelRatioF()));
        } else {
            p->setPen(badge.colour);
            p->setFont(theme::font(badge.text.size() > 3 ? 9 : 10, QFont::Bold));
            p->drawText(badgeBox, Qt::AlignCenter, badge.text);
        }
        // Name, then the size of files at the right.
        const int textLeft = static_cast<int>(badgeBox.right()) + 12;
        int textRight = r.right() - 14;
        if (!e.folder || e.link) {
            // A link says so: its name may pass for the file it points to.
            const QString size =
                e.link ? (e.folder ? QString("enlace") : "enlace · " + sizeText(e.size))
                       : sizeText(e.size);
            p->setFont(theme::font(12));
            const int sizeWidth = QFontMetrics(p->font()).horizontalAdvance(size);
            p->setPen(theme::grey);
            p->drawText(QRect(textRight - sizeWidth, r.top(), sizeWidth, r.height()),
                        Qt::AlignVCenter | Qt::AlignRight, size);
            textRight -= sizeWidth + 12;
        }
        p->setFont(theme::font(13, QFont::Medium));
        p->setPen(theme::text);
        const QFontMetrics metrics(p->font());
        const QRect nameBox(textLeft, r.top(), std::max(0, textRight - textLeft), r.height());
        p->drawText(nameBox, Qt::AlignVCenter | Qt::AlignLeft,
                    metrics.elidedText(readableName(e.name), Qt::ElideRight, nameBox.width()));
        p->restore();
    }

  private:
    EntryModel& model_;
};

}  // namespace

Badge badgeOf(const FolderEntry& entry) {
    if (entry.folder) {
        return {QString(), kFolderBadge};
    }
    const QString ext = extensionOf(entry.name);
    const QString text = !ext.isEmpty() && ext.size() <= 4 ? ext.toUpper() : QString("···");
    return {text, badgeColour(ext)};
}

// ---------------------------------------------------------------- icon button

IconButton::IconButton(QString icon, int side, QColor fill, QColor stroke, double dimmed,
                       QWidget* parent)
    : QAbstractButton(parent),
      icon_(std::move(icon)),
      fill_(fill),
      stroke_(stroke),
      dimmed_(dimmed) {
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : dimmed_);
    const bool plain = fill_.alpha() == 0;
    p.setPen(plain ? QPen(Qt::NoPen) : QPen(theme::border, 1));
    p.setBrush(plain && underMouse() && isEnabled() ? theme::border : fill_);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    const int iconSide = width() / 2;
    const QPointF at((width() - iconSide) / 2.0, (height() - iconSide) / 2.0);
    p.drawPixmap(at, trace(icon_, iconSide, stroke_, 2, 24, devicePixelRatioF()));
}

// ---------------------------------------------------------------- drag payload

namespace {

// Names travel as the base64 of their bytes: JSON text would turn a byte of
// a phone name that is not UTF-8 into U+FFFD and lose the file.
QString bytesField(const QString& text) {
    return QString::fromLatin1(toPhoneBytes(text).toBase64());
}

QString fromBytesField(const QJsonValue& value) {
    return fromPhoneBytes(QByteArray::fromBase64(value.toString().toLatin1()));
}

}  // namespace

QMimeData* entriesMime(PaneSide from, const QList<FolderEntry>& entries) {
    QJsonArray list;
    for (const FolderEntry& e : entries) {
        list.append(QJsonObject{{"ruta", bytesField(e.path)},
                                {"nombre", bytesField(e.name)},
                                {"carpeta", e.folder},
                                {"peso", e.size}});
    }
    const QJsonObject payload{{"desde", from == PaneSide::pc ? "pc" : "telefono"},
                              {"entradas", list}};
    auto* mime = new QMimeData;
    mime->setData(kEntriesMime, QJsonDocument(payload).toJson(QJsonDocument::Compact));
    return mime;
}

std::optional<DraggedEntries> readEntriesMime(const QMimeData* mime) {
    if (!mime || !mime->hasFormat(kEntriesMime)) {
        return std::nullopt;
    }
    const QJsonObject payload = QJsonDocument::fromJson(mime->data(kEntriesMime)).object();
    const QString from = payload.value("desde").toString();
    if (from != "pc" && from != "telefono") {
        return std::nullopt;
    }
    DraggedEntries dragged{from == "pc" ? PaneSide::pc : PaneSide::phone, {}};
    for (const QJsonValue& v : payload.value("entradas").toArray()) {
        const QJsonObject o = v.toObject();
        FolderEntry e{fromBytesField(o.value("ruta")), fromBytesField(o.value("nombre")),
                      o.value("carpeta").toBool(), o.value("peso").toInteger()};
        if (!e.path.isEmpty()) {
            dragged.entries.append(std::move(e));
        }
    }
    if (dragged.entries.isEmpty()) {
        return std::nullopt;
    }
    return dragged;
}

// ---------------------------------------------------------------- model

int EntryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant EntryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= entries_.size()) {
        return {};
    }
    const FolderEntry& e = entries_[index.row()];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        return readableName(e.name);
    }
    if (role == Qt::ToolTipRole) {
        return plainToolTip(readableName(e.path));
    }
    return {};
}

void EntryModel::setEntries(QList<FolderEntry> entries) {
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

void EntryModel::toggle(int row) {
    const QString& path = entries_[row].path;
    if (!selected_.remove(path)) {
        selected_.insert(path);
    }
    emit dataChanged(index(row), index(row));
}

void EntryModel::clearSelection() {
    selected_.clear();
    if (!entries_.isEmpty()) {
        emit dataChanged(index(0), index(static_cast<int>(entries_.size()) - 1));
    }
}

void EntryModel::trimSelection() {
    QSet<QString> kept;
    for (const FolderEntry& e : entries_) {
        if (selected_.contains(e.path)) {
            kept.insert(e.path);
        }
    }
    selected_ = std::move(kept);
}

QList<FolderEntry> EntryModel::selectedEntries() const {
    QList<FolderEntry> out;
    for (const FolderEntry& e : entries_) {
        if (selected_.contains(e.path)) {
            out.append(e);
        }
    }
    return out;
}

// ---------------------------------------------------------------- list

EntryList::EntryList(PaneSide side, EntryModel& model, QWidget* parent)
    : QListView(parent), side_(side), model_(model) {
    setModel(&model_);
    setItemDelegate(new EntryDelegate(model_, this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(false);
    setObjectName(side == PaneSide::pc ? "filasPc" : "filasTelefono");
    setStyleSheet("QListView { background: transparent; }");
    viewport()->setAutoFillBackground(false);
}

QList<FolderEntry> EntryList::dragPayload(int row) const {
    const FolderEntry& e = model_.at(row);
    if (model_.isSelected(e)) {
        return model_.selectedEntries();
    }
    return {e};
}

QString EntryList::dragLabel(const QList<FolderEntry>& entries) {
    return entries.size() >= 2 ? QString::number(entries.size()) + " elementos"
                               : readableName(entries.value(0).name);
}

QPixmap EntryList::dragImage(const QList<FolderEntry>& entries) {
    const QString text = dragLabel(entries);
    const QFont font = theme::font(13, QFont::DemiBold);
    const QFontMetrics metrics(font);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, 260);
    QPixmap image(metrics.horizontalAdvance(shown) + 28, 32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::green);
    p.drawRoundedRect(QRectF(image.rect()), 10, 10);
    p.setPen(theme::background);
    p.setFont(font);
    p.drawText(image.rect(), Qt::AlignCenter, shown);
    return image;
}

void EntryList::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        pressAt_ = e->position().toPoint();
        pressRow_ = indexAt(pressAt_).row();
    }
    e->accept();
}

void EntryList::mouseMoveEvent(QMouseEvent* e) {
    if (pressRow_ < 0 || !(e->buttons() & Qt::LeftButton) ||
        (e->position().toPoint() - pressAt_).manhattanLength() <
            QApplication::startDragDistance()) {
        return;
    }
    const QList<FolderEntry> payload = dragPayload(pressRow_);
    pressRow_ = -1;
    auto* drag = new QDrag(this);
    drag->setMimeData(entriesMime(side_, payload));
    const QPixmap image = dragImage(payload);
    drag->setPixmap(image);
    drag->setHotSpot(QPoint(image.width() / 2, image.height() / 2));
    drag->exec(Qt::CopyAction);
}

void EntryList::mouseReleaseEvent(QMouseEvent* e) {
    const int row = indexAt(e->position().toPoint()).row();
    const bool sameRow = row >= 0 && row == pressRow_;
    pressRow_ = -1;
    if (!sameRow || e->button() != Qt::LeftButton) {
        return;
    }
    const FolderEntry entry = model_.at(row);
    if (e->position().x() < kBoxArea || !entry.folder) {
        model_.toggle(row);
        if (onSelectionChanged) {
            onSelectionChanged();
        }
    } else if (onOpen) {
        onOpen(entry);
    }
}

// ---------------------------------------------------------------- pane

FilePane::FilePane(PaneSide side, QWidget* parent) : QWidget(parent), side_(side) {
    setAcceptDrops(true);
    setObjectName(side == PaneSide::pc ? "panelPc" : "panelTelefono");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 14, 12, 10);
    headerRow->setSpacing(10);
    headerRow->addWidget(
        new StrokeIcon(side == PaneSide::pc ? icons::monitor : icons::phone, 20, theme::green), 0,
        Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    title_ = new ElidedLabel;
    title_->setFont(theme::font(14, QFont::DemiBold));
    title_->setStyleSheet(QString("color: %1;").arg(theme::text.name()));
    location_ = new ElidedLabel;
    location_->setObjectName("ubicacion");
    location_->setFont(theme::font(12));
    location_->setStyleSheet(QString("color: %1;").arg(theme::grey.name()));
    titles->addWidget(title_);
    titles->addWidget(location_);
    headerRow->addLayout(titles, 1);
    up_ = new IconButton(icons::top, 36, Qt::transparent, theme::text, 0.35);
    up_->setAccessibleName("Subir una carpeta");
    up_->setToolTip("Subir una carpeta");
    connect(up_, &QAbstractButton::clicked, this, [this] {
        if (onUp) {
            onUp();
        }
    });
    headerRow->addWidget(up_, 0, Qt::AlignVCenter);
    column->addWidget(header);

    if (side == PaneSide::phone) {
        // The chips wrap onto a second row in a narrow pane (the flow places
        // them in its whole rectangle: the margins come from a holder).
        auto* holder = new QWidget;
        auto* margins = new QVBoxLayout(holder);
        margins->setContentsMargins(16, 0, 12, 10);
        auto* chipRow = new QWidget;
        margins->addWidget(chipRow);
        chips_ = new FlowLayout(chipRow, 6);
        for (const Chip& chip : kChips) {
            auto* b = new ChipButton(QString::fromUtf8(chip.label));
            const QString folder = QString::fromUtf8(chip.folder);
            connect(b, &QAbstractButton::clicked, this, [this, b, folder] {
                b->setChecked(!b->isChecked());  // the chip follows the folder, not the click
                if (onChip) {
                    onChip(folder);
                }
            });
            chips_->addWidget(b);
        }
        column->addWidget(holder);
    }

    auto* rule = new QWidget;
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    QPalette rulePalette = rule->palette();
    rulePalette.setColor(QPalette::Window, theme::border);
    rule->setPalette(rulePalette);
    column->addWidget(rule);

    note_ = new QLabel;
    note_->setObjectName("nota");
    note_->setTextFormat(Qt::PlainText);
    note_->setWordWrap(true);
    note_->setFont(theme::font(12));
    note_->setStyleSheet(QString("color: %1;").arg(theme::amber.name()));
    note_->setContentsMargins(16, 8, 12, 8);
    note_->hide();
    column->addWidget(note_);

    body_ = new QStackedWidget;
    placeholder_ = new QLabel;
    placeholder_->setTextFormat(Qt::PlainText);
    placeholder_->setObjectName("aviso");
    placeholder_->setAlignment(Qt::AlignCenter);
    placeholder_->setWordWrap(true);
    placeholder_->setFont(theme::font(13));
    placeholder_->setStyleSheet(QString("color: %1;").arg(theme::grey.name()));
    placeholder_->setContentsMargins(20, 20, 20, 20);
    spinner_ = new Spinner;
    list_ = new EntryList(side, model_);
    body_->addWidget(placeholder_);
    body_->addWidget(spinner_);
    body_->addWidget(list_);
    column->addWidget(body_, 1);
    showLoading();
}

void FilePane::setHeader(const QString& title, const QString& location, bool canGoUp) {
    static_cast<ElidedLabel*>(title_)->setFullText(title);
    static_cast<ElidedLabel*>(location_)->setFullText(location);
    up_->setEnabled(canGoUp);
}

void FilePane::setChips(const QString& folder, bool enabled) {
    if (!chips_) {
        return;
    }
    for (int i = 0; i < chips_->count(); ++i) {
        if (auto* chip = qobject_cast<QAbstractButton*>(chips_->itemAt(i)->widget())) {
            chip->setChecked(QString::fromUtf8(kChips[i].folder) == folder);
            chip->setEnabled(enabled);
        }
    }
}

void FilePane::showPlaceholder(const QString& text) {
    placeholder_->setText(text);
    body_->setCurrentWidget(placeholder_);
}

void FilePane::setNote(const QString& text) {
    note_->setText(text);
    note_->setVisible(!text.isEmpty());
}

void FilePane::showLoading() {
    body_->setCurrentWidget(spinner_);
}

void FilePane::showEntries() {
    if (model_.entries().isEmpty()) {
        showPlaceholder("Carpeta vacía");
        return;
    }
    body_->setCurrentWidget(list_);
}

void FilePane::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(highlighted_ ? theme::green : theme::border, highlighted_ ? 2 : 1));
    p.setBrush(theme::card);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14, 14);
}

bool FilePane::acceptable(const QMimeData* mime) const {
    const auto dragged = readEntriesMime(mime);
    return dragged && dragged->from != side_ && acceptsDrops && acceptsDrops();
}

void FilePane::setHighlighted(bool on) {
    if (highlighted_ != on) {
        highlighted_ = on;
        update();
    }
}

void FilePane::dragEnterEvent(QDragEnterEvent* e) {
    if (acceptable(e->mimeData())) {
        e->acceptProposedAction();
        setHighlighted(true);
    } else {
        e->ignore();
    }
}

void FilePane::dragMoveEvent(QDragMoveEvent* e) {
    if (acceptable(e->mimeData())) {
        e->acceptProposedAction();
    } else {
        e->ignore();
    }
}

void FilePane::dragLeaveEvent(QDragLeaveEvent*) {
    setHighlighted(false);
}

void FilePane::dropEvent(QDropEvent* e) {
    setHighlighted(false);
    const auto dragged = readEntriesMime(e->mimeData());
    if (!dragged || !acceptable(e->mimeData())) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    if (onDrop) {
        onDrop(dragged->entries);
    }
}

}  // namespace zelvo::app
