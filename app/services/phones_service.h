#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/services/adb.h"
#include "app/services/clipboard_history.h"
#include "app/services/event_intake.h"
#include "app/services/mirror_lifecycle.h"
#include "app/services/phone.h"
#include "app/services/phone_content/media_store.h"
#include "app/services/phone_content/thumbnail_cache.h"
#include "app/services/phone_details.h"
#include "app/services/phone_registry.h"
#include "app/services/recordings_library.h"
#include "app/services/settings.h"
#include "app/services/transfer_notices.h"
#include "app/services/transfers.h"
#include "app/services/updates/updater.h"
#include "app/services/wifi_phones.h"
#include "app/services/zelvo_core.h"

namespace zelvo::app {

// The options `options` may change; the unset ones keep their setting.
struct OptionsChange {
    std::optional<bool> control;
    std::optional<bool> screenOff;
    std::optional<bool> clipboard;
    std::optional<bool> touches;
    std::optional<bool> audio;
    std::optional<bool> alwaysOnTop;
};

// The phones service the screens watch: the phones adb sees and the settings
// that drive them. Its parts live in their own units: the event intake, each
// mirror's lifecycle, the Wi-Fi phones and the clipboard history; this
// façade routes the core's events to them and emits `changed()` only when
// something a screen shows changed (a frame rate the screens round to the
// same whole number does not rebuild them).
//
// Flows started without waiting hold the phone record (shared) and check that
// the service still exists after each wait, so results that arrive late are
// dropped.
class PhonesService : public QObject {
    Q_OBJECT
  public:
    PhonesService(Settings& settings, ZelvoCore& core, QObject* parent = nullptr);
    ~PhonesService() override;

    // Pushes the common settings and the tray state, then starts a Wi-Fi
    // reconnection pass without waiting.
    QCoro::Task<> start();

    Settings& settings() { return settings_; }
    const Settings& settings() const { return settings_; }

    const std::vector<PhonePtr>& phones() const { return phones_.all(); }
    std::vector<PhonePtr> visiblePhones() const;
    std::vector<PhonePtr> connectedPhones() const;
    PhonePtr actual() const;
    PhonePtr find(const QString& serial) const { return phones_.find(serial); }
    std::optional<Quality> quality() const { return settings_.quality(); }
    const QList<ClipboardEntry>& entries() const { return history_.entries(); }
    // The recordings folder in effect, as the native side answered it.
    const QString& recordingsFolder() const { return recordings_.folder(); }
    RecordingsLibrary& recordings() { return recordings_; }
    // The file jobs between the PC and the phones (the transfer panel reads it).
    Transfers& transfers() { return transfers_; }

    // The Photos screen's memory across visits: each phone's last media list
    // (nothing before the first listing) and its thumbnail cache.
    std::optional<QList<MediaItem>> keptMedia(const QString& serial) const;
    void keepMedia(const QString& serial, const QList<MediaItem>& items);
    ThumbnailCache& thumbnails(const QString& serial);
    // The PC's downloads folder, as the native side names it.
    QCoro::Task<AppResult<QString>> downloadsFolder() { return core_.downloadsFolder(); }

    // Installs APK files on a phone through the transfer service (for the
    // tools screen's "Elegir APK"). The job's state and error text, read
    // from `transfers()`, report how it goes; the newest install job of the
    // list is this one. Nothing is queued for paths that are not files.
    void installApks(const QString& serial, const QStringList& apks);

    void choose(const Phone& t);
    QCoro::Task<> open(PhonePtr t) { return mirrors_.open(std::move(t)); }
    QCoro::Task<> record(PhonePtr t) { return mirrors_.record(std::move(t)); }
    QCoro::Task<> takeScreenshot(PhonePtr t) { return mirrors_.screenshot(std::move(t)); }
    // A message for the user, or nothing when the phone now also answers over Wi-Fi.
    QCoro::Task<std::optional<QString>> enableWifi(PhonePtr t) {
        return wifi_.enable(std::move(t));
    }
    QCoro::Task<> forgetWifi(QString key) { return wifi_.forget(std::move(key)); }
    QCoro::Task<> searchAgain() { return wifi_.reconnectOffline(); }
    // The phone-info rows, read once from the phone; empty when it did not answer.
    QCoro::Task<QList<DetailRow>> details(PhonePtr t) { return phoneDetails(*t); }
    // The Files screen's places, kept across its visits: the PC folder (""
    // is the list of places; unset until the screen first opens) and the
    // last folder browsed on each phone ("/sdcard/Download" before any).
    QString pcFolder() const { return pcFolder_.value_or(QString()); }
    bool hasPcFolder() const { return pcFolder_.has_value(); }
    void setPcFolder(const QString& folder) { pcFolder_ = folder; }
    QString phoneFolder(const QString& serial) const;
    void setPhoneFolder(const QString& serial, const QString& folder);

    // The phone-side server file in use, as the core last said (asked at
    // start, told again whenever another one is installed); unset until the
    // core has answered.
    const std::optional<contract::PhoneServerStatus>& phoneServer() const { return phoneServer_; }
    // Why the file the user last chose was refused ("" when none was, or a
    // good one came since).
    const QString& phoneServerRefusal() const { return phoneServerRefusal_; }
    // Checks and installs the chosen file through the core; mirrors waiting
    // for a server start again. The screens follow through changed().
    QCoro::Task<> installPhoneServer(QString path);

    // Whether the adb beside the program is too old for wireless pairing (read
    // once at start; false until known, and when it cannot be read).
    bool pairingNeedsNewerAdb() const { return adbMajor_ && *adbMajor_ < Adb::kFirstWithPairing; }

    // The native pickers: a folder ("" when cancelled) and APK files (none when cancelled).
    QCoro::Task<QString> pickFolder();
    QCoro::Task<QStringList> pickApks();

    // The updates service: made by the program with the build's update host
    // (tests and programs without it have none, and checks then fail). Its
    // daily checks follow the "buscarVersion" setting.
    void enableUpdates(UpdateSource source);
    Updater* updater() { return updater_.get(); }
    // Whether a recording or a file copy is running (an update waits for them).
    bool busy() const;

    // The manual update check ("Buscar").
    enum class UpdateCheck { failed, upToDate, newVersion };
    QCoro::Task<UpdateCheck> checkForUpdatesNow();

    void options(const OptionsChange& change);
    void setQuality(Quality quality);
    void changeVideo(const std::function<void(Settings&)>& change);
    QCoro::Task<> changeCommonSettings(std::function<void(Settings&)> change);
    QCoro::Task<> setStartAtLogin(bool activo);
    void setHistoryEnabled(bool activo);
    void setCheckForUpdates(bool activo);
    void clearHistory();

    // Set by the app shell: show the settings section; show and focus the window.
    std::function<void()> onOpenSettings;
    std::function<void()> onShowApp;

    static constexpr int kTickMs = 30000;
    // How often connected phones are read again and remembered Wi-Fi phones
    // looked for (kTickMs unless a test wants it sooner).
    void setTickInterval(std::chrono::milliseconds every) { ticker_.start(every); }

  signals:
    void changed();

  private:
    // Each returns whether a screen shows what changed.
    bool handle(const contract::DeviceListEvent& e);
    bool handle(const contract::SessionEvent& e);
    bool handle(const contract::SettingsRequestEvent& e);
    bool handle(const contract::ReadoutEvent& e);
    bool handle(const contract::ClipboardEvent& e);
    bool handle(const contract::RecordingEvent& e);
    bool handle(const contract::TouchesEvent& e);
    bool handle(const contract::ShowAppEvent& e);
    bool handle(const contract::PhoneServerEvent& e);
    QCoro::Task<> readPhoneServer();
    QCoro::Task<> readAdbVersion();
    // Screenshots belong to a service not built yet.
    bool handle(const contract::ScreenshotEvent&) { return false; }
    bool handle(const contract::DropEvent& e);
    void onTick();

    QCoro::Task<> prepare(PhonePtr t);
    QCoro::Task<> info(PhonePtr t);
    QCoro::Task<> applyCommonSettings();

    int rank(const Phone& t) const;
    bool better(const Phone& a, const Phone& b) const;
    void save();
    void emitChanged() { emit changed(); }
    void followUpdateSetting();

    Settings& settings_;
    ZelvoCore& core_;
    PhoneRegistry phones_;
    ClipboardHistory history_;
    MirrorLifecycle mirrors_;
    WifiPhones wifi_;
    std::optional<QString> chosen_;
    std::optional<int> adbMajor_;
    QTimer ticker_;
    RecordingsLibrary recordings_;
    Transfers transfers_;
    QHash<QString, QList<MediaItem>> media_;
    std::map<QString, std::unique_ptr<ThumbnailCache>> thumbnails_;
    // The phone-window transfer notices, from the first drop on a phone window on.
    std::unique_ptr<TransferNotices> notices_;
    std::unique_ptr<Updater> updater_;
    std::optional<QString> pcFolder_;
    std::optional<contract::PhoneServerStatus> phoneServer_;
    QString phoneServerRefusal_;
    QHash<QString, QString> phoneFolders_;
    EventIntake intake_;  // last: events arrive once every part is in place
};

}  // namespace zelvo::app
