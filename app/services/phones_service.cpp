#include "app/services/phones_service.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <algorithm>

#include "app/services/adb.h"

namespace zelvo::app {

PhonesService::PhonesService(Settings& settings, ZelvoCore& core, QObject* parent)
    : QObject(parent),
      settings_(settings),
      core_(core),
      mirrors_(
          phones_, core, settings, [this] { emitChanged(); }, this),
      wifi_(
          phones_, settings, [this] { emitChanged(); }, this),
      recordings_(core),
      intake_(
          core,
          [this](const contract::Event& e) {
              if (std::visit([this](const auto& typed) { return handle(typed); }, e)) {
                  emitChanged();
              }
          },
          this) {
    wifi_.setCopyingCheck([this](const QString& serial) { return transfers_.hasActive(serial); });
    ticker_.setInterval(kTickMs);
    connect(&ticker_, &QTimer::timeout, this, &PhonesService::onTick);
    ticker_.start();
}

PhonesService::~PhonesService() = default;

QCoro::Task<> PhonesService::start() {
    QPointer<PhonesService> self(this);
    co_await applyCommonSettings();
    if (!self) {
        co_return;
    }
    if (!co_await core_.bandeja(settings_.startAtLogin, settings_.startAtLogin)) {
        // The tray stays as it was; nothing for the user to act on.
    }
    if (!self) {
        co_return;
    }
    readPhoneServer();  // said on the phone cards before any phone is opened
    readAdbVersion();
    wifi_.reconnect();
}

QCoro::Task<> PhonesService::readAdbVersion() {
    QPointer<PhonesService> self(this);
    const std::optional<int> major = co_await Adb::majorVersion();
    if (self && major) {
        adbMajor_ = major;
        emitChanged();
    }
}

// ---------------------------------------------------------------- queries

std::vector<PhonePtr> PhonesService::visiblePhones() const {
    std::vector<PhonePtr> out;
    for (const PhonePtr& t : phones_.all()) {
        if (t->wifi() && !t->connected() && !t->isOpen()) {
            continue;
        }
        const auto others = phones_.twins(*t);
        if (std::any_of(others.begin(), others.end(),
                        [&](const PhonePtr& g) { return better(*g, *t); })) {
            continue;
        }
        out.push_back(t);
    }
    return out;
}

std::vector<PhonePtr> PhonesService::connectedPhones() const {
    std::vector<PhonePtr> out;
    for (const PhonePtr& t : visiblePhones()) {
        if (t->connected() || t->isOpen()) {
            out.push_back(t);
        }
    }
    return out;
}

PhonePtr PhonesService::actual() const {
    const auto visible = visiblePhones();
    if (chosen_) {
        for (const PhonePtr& t : visible) {
            if (t->serial == *chosen_ && (t->connected() || t->isOpen())) {
                return t;
            }
        }
    }
    for (const PhonePtr& t : visible) {
        if (t->connected()) {
            return t;
        }
    }
    return visible.empty() ? nullptr : visible.front();
}

int PhonesService::rank(const Phone& t) const {
    return (t.isOpen() ? 4 : 0) + (t.connected() ? 2 : 0) + (t.wifi() ? 0 : 1);
}

bool PhonesService::better(const Phone& a, const Phone& b) const {
    if (rank(a) != rank(b)) {
        return rank(a) > rank(b);
    }
    const auto& all = phones_.all();
    const auto pos = [&all](const Phone& t) {
        return std::find_if(all.begin(), all.end(),
                            [&](const PhonePtr& p) { return p.get() == &t; });
    };
    return pos(a) < pos(b);
}

void PhonesService::save() {
    settings_.save();
}

// ---------------------------------------------------------------- events

bool PhonesService::handle(const contract::DeviceListEvent& e) {
    QSet<QString> present;
    for (const contract::Device& d : e.devices) {
        present.insert(QString::fromStdString(d.serial));
    }
    for (const PhonePtr& t : phones_.all()) {
        if (!present.contains(t->serial)) {
            t->state = "desconectado";
            t->prepared = false;
        }
    }
    phones_.removeIf([](const PhonePtr& t) { return t->state == "desconectado" && !t->isOpen(); });
    for (const contract::Device& d : e.devices) {
        const PhonePtr t = phones_.findOrAdd(QString::fromStdString(d.serial));
        t->state = QString::fromStdString(d.state);
        if (!d.model.empty()) {
            t->model = QString::fromStdString(d.model);
        }
        if (t->connected() && !t->prepared) {
            prepare(t);
        }
    }
    for (const PhonePtr& t : phones_.all()) {
        if (t->isOpen() && !t->connected()) {
            mirrors_.phoneLeft(t);
        }
    }
    return true;
}

bool PhonesService::handle(const contract::SessionEvent& e) {
    const PhonePtr t = find(QString::fromStdString(e.serial));
    if (t) {
        mirrors_.sessionChanged(t, e);
    }
    return t != nullptr;
}

bool PhonesService::handle(const contract::SettingsRequestEvent&) {
    if (onOpenSettings) {
        onOpenSettings();
    }
    return false;
}

bool PhonesService::handle(const contract::ReadoutEvent& e) {
    const PhonePtr t = find(QString::fromStdString(e.serial));
    if (!t) {
        return false;
    }
    std::optional<double>& reading =
        e.readout == contract::Readout::frameRate ? t->fps : t->latency;
    const auto before = shownValue(reading);
    reading = e.value;
    return shownValue(reading) != before;
}

bool PhonesService::handle(const contract::RecordingEvent& e) {
    if (e.state == contract::RecordingState::saved) {
        recordings_.load();  // the library tells its own screens
    }
    const PhonePtr t = find(QString::fromStdString(e.serial));
    if (!t) {
        return false;
    }
    const bool recording = t->recording;
    const QString notice = t->recordingNotice;
    mirrors_.recordingChanged(t, e);
    return t->recording != recording || t->recordingNotice != notice;
}

bool PhonesService::handle(const contract::ClipboardEvent& e) {
    if (!settings_.keepHistory) {
        return false;
    }
    const PhonePtr t = find(QString::fromStdString(e.serial));
    return history_.add({QString::fromStdString(e.text), e.origin == contract::ClipboardOrigin::pc,
                         t ? t->title() : QString(), QDateTime::currentDateTime()});
}

bool PhonesService::handle(const contract::DropEvent& e) {
    if (!notices_) {
        notices_ = std::make_unique<TransferNotices>(
            transfers_,
            [this](const QString& serial, const QString& text) { core_.notice(serial, text); });
    }
    QStringList paths;
    for (const std::string& p : e.paths) {
        paths.append(QString::fromStdString(p));
    }
    transfers_.send(QString::fromStdString(e.serial), paths);
    return false;  // the transfer service tells its own watchers
}

std::optional<QList<MediaItem>> PhonesService::keptMedia(const QString& serial) const {
    const auto kept = media_.constFind(serial);
    return kept == media_.constEnd() ? std::nullopt : std::optional(*kept);
}

void PhonesService::keepMedia(const QString& serial, const QList<MediaItem>& items) {
    media_.insert(serial, items);
}

ThumbnailCache& PhonesService::thumbnails(const QString& serial) {
    auto& cache = thumbnails_[serial];
    if (!cache) {
        cache = std::make_unique<ThumbnailCache>(serial);
    }
    return *cache;
}

void PhonesService::installApks(const QString& serial, const QStringList& apks) {
    QStringList files;
    for (const QString& apk : apks) {
        if (extensionOf(apk) == "apk" && QFileInfo(apk).isFile()) {
            files.append(apk);
        }
    }
    transfers_.send(serial, files);
}

bool PhonesService::handle(const contract::TouchesEvent& e) {
    if (settings_.touches == e.shown) {
        return false;
    }
    settings_.touches = e.shown;
    save();
    return true;
}

bool PhonesService::handle(const contract::PhoneServerEvent& e) {
    phoneServer_ = e.status;
    if (e.status.usable) {
        phoneServerRefusal_.clear();
    }
    return true;
}

QCoro::Task<> PhonesService::readPhoneServer() {
    QPointer<PhonesService> self(this);
    const auto status = co_await core_.phoneServer();
    if (!self || !status || *status == phoneServer_) {
        co_return;
    }
    phoneServer_ = *status;
    emitChanged();
}

QCoro::Task<> PhonesService::installPhoneServer(QString path) {
    QPointer<PhonesService> self(this);
    const auto status = co_await core_.installPhoneServer(path);
    if (!self) {
        co_return;
    }
    if (!status) {
        phoneServerRefusal_ = failureText(status.error());
    } else if (!status->usable) {
        phoneServerRefusal_ = QString::fromStdString(status->detail);
    } else {
        phoneServerRefusal_.clear();
        phoneServer_ = *status;
    }
    emitChanged();
}

bool PhonesService::handle(const contract::ShowAppEvent&) {
    if (onShowApp) {
        onShowApp();
    }
    return false;
}

void PhonesService::onTick() {
    for (const PhonePtr& t : phones_.all()) {
        if (t->connected()) {
            info(t);
        }
    }
    wifi_.reconnect();
}

// ---------------------------------------------------------------- phones

QCoro::Task<> PhonesService::prepare(PhonePtr t) {
    QPointer<PhonesService> self(this);
    t->prepared = true;
    co_await info(t);
    if (!self) {
        co_return;
    }
    if (t->connected()) {
        co_await mirrors_.connectedAndRead(t);
        if (!self) {
            co_return;
        }
    }
    co_await wifi_.refreshAddress(t);
}

QCoro::Task<> PhonesService::info(PhonePtr t) {
    QPointer<PhonesService> self(this);
    const QString marker = newInfoMarker();
    const QStringList args{"-s", t->serial, "shell", infoScript(marker)};
    const QString output = co_await Adb::outputOf(args);
    if (!self) {
        co_return;
    }
    const Phone before = *t;
    if (!readInfoOutput(*t, output, marker)) {
        // A phone whose size was never read is prepared again at the next list.
        t->prepared = t->width > 0;
    } else if (!(*t == before)) {
        emitChanged();
    }
}

void PhonesService::choose(const Phone& t) {
    chosen_ = t.serial;
    emitChanged();
}

// ---------------------------------------------------------------- settings

void PhonesService::options(const OptionsChange& change) {
    settings_.control = change.control.value_or(settings_.control);
    settings_.clipboard = change.clipboard.value_or(settings_.clipboard);
    settings_.screenOff = change.screenOff.value_or(settings_.screenOff);
    settings_.touches = change.touches.value_or(settings_.touches);
    settings_.audio = change.audio.value_or(settings_.audio);
    settings_.alwaysOnTop = change.alwaysOnTop.value_or(settings_.alwaysOnTop);
    save();
    for (const PhonePtr& t : phones_.all()) {
        if (t->isOpen()) {
            core_.options(t->serial, settings_.liveOptions());
        }
    }
    emitChanged();
}

void PhonesService::setQuality(Quality quality) {
    if (settings_.quality() == quality) {
        return;
    }
    const QualityPreset& p = preset(quality);
    changeVideo([&p](Settings& a) {
        a.shortSide = p.shortSide;
        a.fps = p.fps;
        a.bitrate = p.bitrate;
    });
}

void PhonesService::changeVideo(const std::function<void(Settings&)>& change) {
    change(settings_);
    save();
    for (const PhonePtr& t : phones_.all()) {
        mirrors_.reopenWithNewSettings(t);
    }
    emitChanged();
}

QCoro::Task<> PhonesService::applyCommonSettings() {
    QPointer<PhonesService> self(this);
    const auto folder =
        co_await core_.settings(settings_.folder, settings_.mkv, settings_.shortcuts);
    // On a failure the native side keeps its previous settings.
    if (folder && self) {
        recordings_.setFolder(*folder);
        recordings_.load();
    }
}

QCoro::Task<> PhonesService::changeCommonSettings(std::function<void(Settings&)> change) {
    QPointer<PhonesService> self(this);
    change(settings_);
    save();
    emitChanged();
    co_await applyCommonSettings();
    if (self) {
        emitChanged();
    }
}

QCoro::Task<> PhonesService::setStartAtLogin(bool activo) {
    settings_.startAtLogin = activo;
    save();
    emitChanged();
    const AppResult<void> tray = co_await core_.bandeja(activo, true);
    // On a failure the tray keeps its state; the setting is stored for the next start.
    (void)tray;
}

void PhonesService::setHistoryEnabled(bool activo) {
    settings_.keepHistory = activo;
    save();
    if (!activo) {
        history_.clear();
    }
    emitChanged();
}

void PhonesService::setCheckForUpdates(bool activo) {
    settings_.checkForUpdates = activo;
    save();
    followUpdateSetting();
    emitChanged();
}

void PhonesService::enableUpdates(UpdateSource source) {
    updater_ = std::make_unique<Updater>(std::move(source));
    followUpdateSetting();
}

void PhonesService::followUpdateSetting() {
    if (!updater_)
        return;
    if (settings_.checkForUpdates)
        updater_->start();
    else
        updater_->stop();
}

bool PhonesService::busy() const {
    if (transfers_.hasActive())
        return true;
    for (const PhonePtr& t : phones_.all()) {
        if (t->recording)
            return true;
    }
    return false;
}

QString PhonesService::phoneFolder(const QString& serial) const {
    return phoneFolders_.value(serial, Transfers::kDownloadFolder);
}

void PhonesService::setPhoneFolder(const QString& serial, const QString& folder) {
    phoneFolders_.insert(serial, folder);
}

QCoro::Task<QString> PhonesService::pickFolder() {
    const auto r = co_await core_.pickFolder();
    co_return r ? *r : QString();
}

QCoro::Task<QStringList> PhonesService::pickApks() {
    const auto r = co_await core_.pickApk();
    co_return r ? *r : QStringList();
}

QCoro::Task<PhonesService::UpdateCheck> PhonesService::checkForUpdatesNow() {
    if (!updater_)
        co_return UpdateCheck::failed;
    QPointer<PhonesService> self(this);
    const bool checked = co_await updater_->check();
    if (!self || !checked)
        co_return UpdateCheck::failed;
    co_return updater_->offer() ? UpdateCheck::newVersion : UpdateCheck::upToDate;
}

void PhonesService::clearHistory() {
    history_.clear();
    emitChanged();
}

}  // namespace zelvo::app
