#include "app/screens/files_screen.h"

#include <QCoro/QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <cstring>

#include "app/services/phones_service.h"
#include "app/shared/controls.h"
#include "app/shared/transfer_panel.h"
#include "app/theme/theme.h"

namespace zelvo::app {

namespace {

constexpr const char* kNoPhone = "Conecta el teléfono para ver sus archivos";
constexpr const char* kUnreadable = "No se puede abrir esta carpeta";
constexpr const char* kMoreThanShown =
    "Esta carpeta tiene más de 100.000 elementos: se muestran los primeros 100.000.";
constexpr const char* kPhoneRoot = "/sdcard";

qint64 gigabytes(qint64 bytes) {
    return std::llround(static_cast<double>(bytes) / 1e9);
}

}  // namespace

QString phoneLocationText(const QString& folder) {
    QString text = folder;
    const qsizetype at = text.indexOf(kPhoneRoot);
    if (at >= 0) {
        text.replace(at, qsizetype(std::strlen(kPhoneRoot)), "Almacenamiento interno");
    }
    return text.replace("/", " › ");
}

QString storageText(const QString& phoneTitle, const StorageSpace& space) {
    return phoneTitle + ": " + QString::number(gigabytes(space.free)) + " GB" + " libres de " +
           QString::number(gigabytes(space.total)) + " GB";
}

QString phoneParent(const QString& folder) {
    const QString up = folder.left(std::max<qsizetype>(0, folder.lastIndexOf('/')));
    return up.isEmpty() ? QString("/") : up;
}

FilesScreen::FilesScreen(PhonesService& phones, QWidget* parent)
    : QWidget(parent), phones_(phones) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 28, 32, 24);
    column->setSpacing(16);

    // Header: heading and line at the left, the phone's storage at the right.
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(label("Archivos", theme::font(24, QFont::Bold), theme::text));
    auto* line =
        new QLabel("Arrastra de un lado al otro o usa las flechas. Todo es local, sin internet.");
    line->setWordWrap(true);
    line->setFont(theme::font(14));
    line->setStyleSheet(QString("color: %1;").arg(theme::grey.name()));
    titles->addWidget(line);
    header->addLayout(titles, 1);
    storageRow_ = new QHBoxLayout;
    storageRow_->setSpacing(12);
    storageLabel_ = new QLabel;
    storageLabel_->setObjectName("espacio");
    storageLabel_->setTextFormat(Qt::PlainText);
    storageLabel_->setFont(theme::font(13));
    storageLabel_->setStyleSheet(QString("color: %1;").arg(theme::lightGrey.name()));
    storageRow_->addWidget(storageLabel_, 0, Qt::AlignVCenter);
    header->addLayout(storageRow_);
    column->addLayout(header);

    selectorSlot_ = new QVBoxLayout;
    selectorSlot_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(selectorSlot_);

    // The panes with the arrow column between them.
    auto* panes = new QHBoxLayout;
    panes->setSpacing(0);
    pcPane_ = new FilePane(PaneSide::pc);
    phonePane_ = new FilePane(PaneSide::phone);
    auto* arrows = new QVBoxLayout;
    arrows->setContentsMargins(12, 0, 12, 0);
    arrows->setSpacing(12);
    toPhone_ = new IconButton(icons::right, 48, theme::green, theme::background, 0.4);
    toPhone_->setAccessibleName("Enviar seleccionados al teléfono");
    toPhone_->setToolTip("Enviar seleccionados al teléfono");
    toPc_ = new IconButton(icons::left, 48, theme::panel, theme::text, 0.4);
    toPc_->setAccessibleName("Copiar seleccionados al PC");
    toPc_->setToolTip("Copiar seleccionados al PC");
    arrows->addStretch();
    arrows->addWidget(toPhone_);
    arrows->addWidget(toPc_);
    arrows->addStretch();
    panes->addWidget(pcPane_, 1);
    panes->addLayout(arrows);
    panes->addWidget(phonePane_, 1);
    column->addLayout(panes, 1);

    column->addWidget(new TransferPanel(phones_.transfers()));

    connect(toPhone_, &QAbstractButton::clicked, this,
            [this] { sendToPhone(pcPane_->model().selectedEntries()); });
    connect(toPc_, &QAbstractButton::clicked, this,
            [this] { copyToPc(phonePane_->model().selectedEntries()); });

    pcPane_->onUp = [this] {
        if (const auto up = pcParent(phones_.pcFolder(), pcPlaces())) {
            openPcFolder(*up);
        }
    };
    pcPane_->list()->onOpen = [this](const FolderEntry& e) { openPcFolder(e.path); };
    pcPane_->list()->onSelectionChanged = [this] { updateArrows(); };
    // Nothing can be copied into the list of places: no drop there.
    pcPane_->acceptsDrops = [this] { return !serial_.isEmpty() && !phones_.pcFolder().isEmpty(); };
    pcPane_->onDrop = [this](const QList<FolderEntry>& entries) { copyToPc(entries); };

    phonePane_->onUp = [this] {
        if (!serial_.isEmpty()) {
            openPhoneFolder(phoneParent(phones_.phoneFolder(serial_)));
        }
    };
    phonePane_->onChip = [this](const QString& folder) { openPhoneFolder(folder); };
    phonePane_->list()->onOpen = [this](const FolderEntry& e) { openPhoneFolder(e.path); };
    phonePane_->list()->onSelectionChanged = [this] { updateArrows(); };
    // The list of places ("/", the home folder, the volumes) is where to go,
    // not what to send: copying one would walk a whole disk.
    phonePane_->acceptsDrops = [this] {
        return !serial_.isEmpty() && !phones_.pcFolder().isEmpty();
    };
    phonePane_->onDrop = [this](const QList<FolderEntry>& entries) { sendToPhone(entries); };

    phonePane_->showPlaceholder(kNoPhone);  // until a phone is taken

    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(kRefreshDelayMs);
    connect(&refreshTimer_, &QTimer::timeout, this, &FilesScreen::refreshAfterTransfers);
    // Each finished transfer puts the refresh off: it runs once, after the last.
    connect(&phones_.transfers(), &Transfers::finished, this, [this] { refreshTimer_.start(); });

    start();
}

QCoro::Task<> FilesScreen::start() {
    QPointer<FilesScreen> self(this);
    // The first visit starts in the downloads folder; later ones where the
    // user left (also the list of places).
    if (!phones_.hasPcFolder()) {
        const AppResult<QString> downloads = co_await phones_.downloadsFolder();
        if (!self) {
            co_return;
        }
        phones_.setPcFolder(downloads ? *downloads : QString());
    }
    openPcFolder(phones_.pcFolder());
    refresh();
}

PhonePtr FilesScreen::shownPhone() const {
    const PhonePtr actual = phones_.actual();
    return actual && actual->connected() ? actual : nullptr;
}

void FilesScreen::refresh() {
    // The phone selector follows the connected phones.
    if (selector_) {
        selector_->hide();
        selector_->deleteLater();
    }
    selector_ = phoneSelector(phones_);
    if (selector_) {
        selectorSlot_->addWidget(selector_);
    }
    takePhone();
    updateHeader();
}

void FilesScreen::takePhone() {
    const PhonePtr phone = shownPhone();
    const QString serial = phone ? phone->serial : QString();
    if (serial == serial_) {
        return;
    }
    serial_ = serial;
    storage_.reset();
    phonePane_->model().setEntries({});
    phonePane_->model().clearSelection();
    if (serial_.isEmpty()) {
        phonePane_->showPlaceholder(kNoPhone);
    } else {
        openPhoneFolder(phones_.phoneFolder(serial_));
    }
    updateHeader();
}

QCoro::Task<> FilesScreen::openPcFolder(QString folder, bool clear) {
    phones_.setPcFolder(folder);
    if (clear) {
        pcPane_->showLoading();
        updateHeader();
    }
    // A slow disk or network mount must not freeze the window.
    QPointer<FilesScreen> self(this);
    // (Held in a variable: g++ 12 destroys a temporary inside a co_await
    // expression twice.)
    QFuture<Listing> reading = QtConcurrent::run(listPcFolder, folder);
    const Listing listing = co_await reading;
    if (!self || phones_.pcFolder() != folder) {
        co_return;
    }
    pcPane_->model().setEntries(listing.value_or(QList<FolderEntry>{}));
    clear ? pcPane_->model().clearSelection() : pcPane_->model().trimSelection();
    listing ? pcPane_->showEntries() : pcPane_->showPlaceholder(kUnreadable);
    updateHeader();
}

QCoro::Task<> FilesScreen::openPhoneFolder(QString folder, bool clear) {
    if (serial_.isEmpty()) {
        co_return;
    }
    const QString serial = serial_;
    phones_.setPhoneFolder(serial, folder);
    if (clear) {
        phonePane_->showLoading();
        updateHeader();
    }
    QPointer<FilesScreen> self(this);
    std::optional<PhoneFolder> listing = co_await listPhoneFolder(serial, folder);
    // Dropped when the user moved on: another folder, another phone, or away.
    if (!self || serial_ != serial || phones_.phoneFolder(serial) != folder) {
        co_return;
    }
    phonePane_->setNote(listing && listing->more ? QString::fromUtf8(kMoreThanShown) : QString());
    phonePane_->model().setEntries(listing ? std::move(listing->entries) : QList<FolderEntry>{});
    clear ? phonePane_->model().clearSelection() : phonePane_->model().trimSelection();
    listing ? phonePane_->showEntries() : phonePane_->showPlaceholder(kUnreadable);
    updateHeader();

    const std::optional<StorageSpace> space = co_await phoneStorage(serial);
    if (self && serial_ == serial && space) {
        storage_ = space;
        updateHeader();
    }
}

void FilesScreen::sendToPhone(const QList<FolderEntry>& entries) {
    if (serial_.isEmpty() || entries.isEmpty() || phones_.pcFolder().isEmpty()) {
        return;
    }
    QStringList paths;
    for (const FolderEntry& e : entries) {
        paths.append(e.path);
    }
    phones_.transfers().send(serial_, paths, phones_.phoneFolder(serial_));
    pcPane_->model().clearSelection();
    updateArrows();
}

void FilesScreen::copyToPc(const QList<FolderEntry>& entries) {
    const QString pcFolder = phones_.pcFolder();
    if (serial_.isEmpty() || entries.isEmpty() || pcFolder.isEmpty()) {
        return;
    }
    QList<Transfers::PhoneFile> files;
    for (const FolderEntry& e : entries) {
        if (e.folder) {
            phones_.transfers().fetchFolder(serial_, e.path, pcFolder);
        } else {
            files.append({e.size, e.path});
        }
    }
    if (!files.isEmpty()) {
        phones_.transfers().fetch(serial_, files, pcFolder);
    }
    phonePane_->model().clearSelection();
    updateArrows();
}

void FilesScreen::refreshAfterTransfers() {
    openPcFolder(phones_.pcFolder(), false);
    if (!serial_.isEmpty()) {
        openPhoneFolder(phones_.phoneFolder(serial_), false);
    }
}

void FilesScreen::updateHeader() {
    const PhonePtr phone = serial_.isEmpty() ? nullptr : phones_.find(serial_);
    const QString pcFolder = phones_.pcFolder();
    pcPane_->setHeader("Este PC", pcFolder, pcParent(pcFolder, pcPlaces()).has_value());

    const QString phoneFolder = serial_.isEmpty() ? QString() : phones_.phoneFolder(serial_);
    phonePane_->setHeader(phone ? phone->title() : QString("Teléfono"),
                          phone ? phoneLocationText(phoneFolder) : QString(),
                          phone && phoneFolder != kPhoneRoot);
    phonePane_->setChips(phoneFolder, phone && phone->connected());

    if (storageBar_) {
        storageBar_->deleteLater();
        storageBar_ = nullptr;
    }
    const bool showStorage = phone && storage_;
    storageLabel_->setVisible(showStorage);
    if (showStorage) {
        storageLabel_->setText(storageText(phone->title(), *storage_));
        const double used = storage_->total == 0 ? 0.0
                                                 : 1.0 - static_cast<double>(storage_->free) /
                                                             static_cast<double>(storage_->total);
        auto* bar = new LevelBar(used, theme::green);
        bar->setObjectName("barraEspacio");
        bar->setFixedSize(120, 6);
        storageRow_->addWidget(bar, 0, Qt::AlignVCenter);
        storageBar_ = bar;
    }
    updateArrows();
}

void FilesScreen::updateArrows() {
    const bool phone = !serial_.isEmpty();
    toPhone_->setEnabled(phone && !pcPane_->model().selectedEntries().isEmpty() &&
                         !phones_.pcFolder().isEmpty());
    toPc_->setEnabled(phone && !phonePane_->model().selectedEntries().isEmpty() &&
                      !phones_.pcFolder().isEmpty());
}

}  // namespace zelvo::app
