#pragma once

#include <QList>
#include <QString>
#include <array>
#include <optional>

#include "contract/requests.h"

namespace zelvo::app {

// The three quality presets, in the order the screens show them.
enum class Quality { smooth, balanced, maximum };

struct QualityPreset {
    Quality value;
    QString label;
    QString description;
    int shortSide;
    int fps;
    int bitrate;
};

const std::array<QualityPreset, 3>& qualityPresets();
const QualityPreset& preset(Quality quality);

// The five shortcut actions; their order is the order of the codes in "atajos".
enum class ShortcutAction { record, screenshot, home, back, fullScreen };
inline constexpr int kShortcutActions = static_cast<int>(contract::kDefaultShortcuts.size());

QString actionLabel(ShortcutAction action);

// A shortcut code: the key's virtual-key code in bits 0-7, 0x100 Ctrl, 0x200 Shift.
QString shortcutText(int code);

// Why `code` cannot be the shortcut of `action` given the five current codes,
// or nothing when it can.
std::optional<QString> shortcutError(int code, ShortcutAction action, const QList<int>& shortcuts);

// A phone switched to Wi-Fi, remembered under its own serial number.
struct WifiPhone {
    QString ip;
    QString name;
    bool operator==(const WifiPhone&) const = default;
};

// The phones remembered for Wi-Fi in the order they were stored: the
// file's order, then each new one at the end. The reconnection pass tries
// them and the file lists them in this order.
class RememberedWifiPhones {
  public:
    struct Entry {
        QString key;  // the phone's own serial number (hardwareSerial)
        WifiPhone phone;
        bool operator==(const Entry&) const = default;
    };

    bool isEmpty() const { return entries_.isEmpty(); }
    qsizetype size() const { return entries_.size(); }
    bool contains(const QString& key) const { return find(key) != nullptr; }
    const WifiPhone* find(const QString& key) const;
    WifiPhone* find(const QString& key);
    // The phone under `key`; empty fields when none is.
    WifiPhone value(const QString& key) const;
    // A key already stored keeps its place.
    void insert(const QString& key, WifiPhone phone);
    std::optional<WifiPhone> take(const QString& key);

    QList<Entry>::const_iterator begin() const { return entries_.begin(); }
    QList<Entry>::const_iterator end() const { return entries_.end(); }
    bool operator==(const RememberedWifiPhones&) const = default;

  private:
    QList<Entry> entries_;
};

// Every user setting, loaded once at start and written back after each change.
class Settings {
  public:
    int shortSide = 1080;
    int fps = 60;
    int bitrate = 8000000;
    bool h265 = false;
    bool mkv = false;
    QString folder;
    bool touches = true;
    bool audio = true;
    bool control = true;
    bool clipboard = true;
    bool screenOff = false;
    bool stayAwake = true;
    bool keepHistory = true;
    bool openOnConnect = true;
    bool alwaysOnTop = true;
    bool startAtLogin = false;
    bool checkForUpdates = true;
    QList<int> shortcuts{contract::kDefaultShortcuts.begin(), contract::kDefaultShortcuts.end()};
    RememberedWifiPhones wifi;

    // "$XDG_CONFIG_HOME/Zelvo Mirror/ajustes.json" (~/.config when unset).
    static QString defaultFile();

    // Remembers the file, then reads it. A missing or broken file, or any
    // unacceptable value, leaves the defaults in place.
    void load(const QString& file);

    // Writes every setting to the remembered file through "<file>.nuevo" and a
    // rename, so a failed write leaves the previous file whole. A file-system
    // failure is not reported: the values stay in memory for the next change.
    // Returns whether the file was written.
    bool save() const;

    std::optional<Quality> quality() const;
    // The options a running mirror takes at once, as set here.
    contract::LiveOptions liveOptions() const;
    const QString& file() const { return file_; }

    // The file's text, keys in their fixed order, indented by two blanks.
    QByteArray text() const;
    // Takes the values of a file's text that follow the rules; the others
    // keep what they were.
    void read(const QByteArray& content);

  private:
    QString file_;
};

}  // namespace zelvo::app
