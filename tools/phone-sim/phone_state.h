#pragma once

#include <QJsonObject>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace zelvo::sim {

struct ScreenSize {
    int width = 0;
    int height = 0;
};

// Everything about the phone that commands read and change: properties,
// settings, rotation, clipboard, text field, installed packages and the
// control interface's fault flags. Thread-safe; observers run on the thread
// that made the change, after the lock is released.
class PhoneState {
  public:
    struct Identity {
        std::string serial = "ZSIM0001";
        std::string model = "Pixel_Sim";
        std::string marketName = "Pixel Sim";
        std::string manufacturer = "Google";
        std::string android = "14";
        std::string sdk = "34";
        ScreenSize screen{1080, 2400};  // physical, portrait
        std::string wifiIp;             // empty: no Wi-Fi
    };

    explicit PhoneState(Identity identity);

    const Identity& identity() const { return identity_; }

    // getprop: the value, or "" for an unknown property (as on a phone).
    std::string property(const std::string& name) const;
    std::map<std::string, std::string> properties() const;

    // settings get|put NAMESPACE NAME; "null" for a setting never put.
    std::string setting(const std::string& ns, const std::string& name) const;
    void putSetting(const std::string& ns, const std::string& name, const std::string& value);

    // wm user-rotation: "free" or "lock N". Locking to 1 or 3 turns the
    // display unless the refuse-rotation flag is on.
    std::string userRotation() const;
    void setUserRotation(const std::string& mode);  // "free" or "lock N", N 0-3
    // The display's rotation 0-3 (1 and 3 are landscape).
    int displayRotation() const;
    // The rotate-device control message: turns between portrait and landscape.
    void rotateDevice();
    // Physical size turned by the display rotation.
    ScreenSize displaySize() const;

    std::string clipboard() const;
    void setClipboard(const std::string& text);
    bool displayPower() const;
    void setDisplayPower(bool on);
    std::string textField() const;
    void setTextField(const std::string& text);

    std::vector<std::string> packages() const;  // third-party packages, "pm list packages -3"
    void addPackage(const std::string& name);
    // The text `pm install` / `cmd package install` prints: "Success" or a failure.
    std::string installResult() const;
    void setInstallResult(const std::string& text);

    // Fault flags set by the control interface: "refuse-rotation", "still",
    // "no-hevc", "storage-full", "endless-answer" (rm answers without end).
    bool flag(const std::string& name) const;
    void setFlag(const std::string& name, bool on);

    // Paths made read-only by the control interface (canonical phone paths,
    // see Vfs::canonical; a folder covers everything below it).
    bool readOnly(const std::string& phonePath) const;
    void addReadOnly(const std::string& phonePath);
    // Sync speed limit in bytes per second, 0 for none.
    int64_t slowSyncRate() const;
    void setSlowSyncRate(int64_t bytesPerSecond);

    // Programs started through app_process that still run ("Reloj", ...).
    int programStarted(const std::string& className, const std::vector<std::string>& args);
    void programEnded(int id);

    // The whole state as JSON, for the control command "state".
    QJsonObject toJson() const;

    // Observers are told what changed: "settings", "rotation", "clipboard",
    // "display-power", "text", "packages", "flags", "programs". Returns an id
    // for removal. An observer must not add or remove observers.
    using Observer = std::function<void(const std::string& what)>;
    int addObserver(Observer observer);
    void removeObserver(int id);

  private:
    void notify(const std::string& what);

    const Identity identity_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> settings_;  // "system/show_touches" -> "0"
    std::string userRotation_ = "free";
    int displayRotation_ = 0;
    std::string clipboard_;
    bool displayPower_ = true;
    std::string textField_;
    std::vector<std::string> packages_;
    std::string installResult_ = "Success";
    std::set<std::string> flags_;
    std::vector<std::string> readOnly_;
    int64_t slowSyncRate_ = 0;
    struct Program {
        std::string className;
        std::vector<std::string> args;
    };
    std::map<int, Program> programs_;
    int nextProgramId_ = 1;
    std::mutex observerMutex_;
    std::map<int, Observer> observers_;
    int nextObserverId_ = 1;
};

}  // namespace zelvo::sim
