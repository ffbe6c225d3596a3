#include "app/services/settings.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cmath>
#include <filesystem>
#include <string_view>

#include "app/services/system_texts.h"

namespace zelvo::app {

namespace {

bool isWholeNumber(const QJsonValue& v) {
    return v.isDouble() && std::isfinite(v.toDouble()) &&
           v.toDouble() == std::trunc(v.toDouble()) && std::abs(v.toDouble()) < 2147483648.0;
}

// JSON text of a string, quoted and escaped.
QByteArray string(const QString& s) {
    QByteArray list = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return list.mid(1, list.size() - 2);
}

// An object's members in the order they are written.
using Members = QList<std::pair<QString, QJsonValue>>;

void writeObject(QByteArray& out, const Members& members, int level);

// Qt indents by four; the settings file is indented by two, so nested values
// are written here.
void write(QByteArray& out, const QJsonValue& v, int level) {
    const QByteArray indent(2 * (level + 1), ' ');
    const QByteArray closing(2 * level, ' ');
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        Members members;
        for (auto it = o.begin(); it != o.end(); ++it) {
            members.append({it.key(), it.value()});
        }
        writeObject(out, members, level);
    } else if (v.isArray()) {
        const QJsonArray a = v.toArray();
        if (a.isEmpty()) {
            out += "[]";
            return;
        }
        out += "[\n";
        for (qsizetype i = 0; i < a.size(); ++i) {
            out += indent;
            write(out, a[i], level + 1);
            out += i + 1 == a.size() ? "\n" : ",\n";
        }
        out += closing + "]";
    } else {
        QByteArray list = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
        out += list.mid(1, list.size() - 2);
    }
}

void writeObject(QByteArray& out, const Members& members, int level) {
    if (members.isEmpty()) {
        out += "{}";
        return;
    }
    const QByteArray indent(2 * (level + 1), ' ');
    out += "{\n";
    for (qsizetype i = 0; i < members.size(); ++i) {
        out += indent + string(members[i].first) + ": ";
        write(out, members[i].second, level + 1);
        out += i + 1 == members.size() ? "\n" : ",\n";
    }
    out += QByteArray(2 * level, ' ') + "}";
}

// The names of the members of the object under `member` in the top-level
// object of a JSON text, in the text's order (QJsonObject sorts its keys).
// The text is valid JSON: QJsonDocument has read it.
class KeyOrder {
  public:
    explicit KeyOrder(const QByteArray& text) : text_(text) {}

    QStringList keysOf(const QString& member) {
        QStringList keys;
        if (text_.startsWith("\xEF\xBB\xBF")) {
            pos_ = 3;
        }
        if (!consume('{')) {
            return keys;
        }
        pass('{');
        while (consume('"')) {
            const QString name = nextString();
            pass(':');
            if (name == member && consume('{')) {
                keys = objectNames();
            } else {
                skipValue();
            }
            if (!consume(',')) {
                break;
            }
            ++pos_;
        }
        return keys;
    }

  private:
    // Whether the next character after blanks is `c`.
    bool consume(char c) {
        while (pos_ < text_.size() && kBlanks.find(text_[pos_]) != std::string_view::npos) {
            ++pos_;
        }
        return pos_ < text_.size() && text_[pos_] == c;
    }

    // Past the next character after blanks, which the valid text says is `c`.
    void pass(char c) {
        consume(c);
        ++pos_;
    }

    QString nextString() {
        consume('"');
        const qsizetype home = pos_++;
        while (pos_ < text_.size() && text_[pos_] != '"') {
            pos_ += text_[pos_] == '\\' ? 2 : 1;
        }
        ++pos_;
        const QByteArray list = "[" + text_.mid(home, pos_ - home) + "]";
        return QJsonDocument::fromJson(list).array().at(0).toString();
    }

    QStringList objectNames() {
        QStringList names;
        pass('{');
        while (consume('"')) {
            names << nextString();
            pass(':');
            skipValue();
            if (!consume(',')) {
                break;
            }
            ++pos_;
        }
        pass('}');
        return names;
    }

    void skipValue() {
        if (consume('"')) {
            nextString();
        } else if (consume('{')) {
            objectNames();
        } else if (consume('[')) {
            pass('[');
            while (pos_ < text_.size() && !consume(']')) {
                skipValue();
                if (consume(',')) {
                    ++pos_;
                }
            }
            pass(']');
        } else {
            while (pos_ < text_.size() && kEndOfValue.find(text_[pos_]) == std::string_view::npos) {
                ++pos_;
            }
        }
    }

    static constexpr std::string_view kBlanks = " \t\r\n";
    static constexpr std::string_view kEndOfValue = ",}] \t\r\n";

    const QByteArray text_;
    qsizetype pos_ = 0;
};

void readInt(const QJsonObject& o, const char* key, std::initializer_list<int> valid, int& target) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!isWholeNumber(v)) {
        return;
    }
    const int n = static_cast<int>(v.toDouble());
    if (std::find(valid.begin(), valid.end(), n) != valid.end()) {
        target = n;
    }
}

void readBool(const QJsonObject& o, const char* key, bool& target) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isBool()) {
        target = v.toBool();
    }
}

}  // namespace

const std::array<QualityPreset, 3>& qualityPresets() {
    static const std::array<QualityPreset, 3> presets{{
        {Quality::smooth, "Fluido", "60 fps · 720p", 720, 60, 5000000},
        {Quality::balanced, "Equilibrado", "60 fps · 1080p", 1080, 60, 8000000},
        {Quality::maximum, "Máxima", "120 fps · nativa", 0, 120, 16000000},
    }};
    return presets;
}

const QualityPreset& preset(Quality quality) {
    return qualityPresets()[static_cast<size_t>(quality)];
}

QString actionLabel(ShortcutAction action) {
    switch (action) {
        case ShortcutAction::record:
            return "Grabar o detener";
        case ShortcutAction::screenshot:
            return "Captura de pantalla";
        case ShortcutAction::home:
            return "Inicio";
        case ShortcutAction::back:
            return "Atrás";
        case ShortcutAction::fullScreen:
            return "Pantalla completa";
    }
    return {};
}

QString shortcutText(int code) {
    QStringList parts;
    if (code & 0x100) {
        parts << "Ctrl";
    }
    if (code & 0x200) {
        parts << "Shift";
    }
    const int key = code & 0xFF;
    parts << (key >= 112 && key <= 123 ? "F" + QString::number(key - 111) : QString(QChar(key)));
    return parts.join(" + ");
}

std::optional<QString> shortcutError(int code, ShortcutAction action, const QList<int>& shortcuts) {
    const int key = code & 0xFF;
    const bool function = key >= 112 && key <= 123;
    const bool font = key >= 65 && key <= 90;
    const bool number = key >= 48 && key <= 57;
    const bool ctrl = code & 0x100;
    if (!function && !font && !number) {
        return QString("Usa una letra, un número o F1 a F12.");
    }
    if (key == 121) {
        return system_texts::kF10.text();
    }
    if (!function && !ctrl) {
        return QString("Las letras y números necesitan Ctrl.");
    }
    if (ctrl && (key == 65 || key == 67 || key == 86 || key == 88 || key == 90)) {
        return shortcutText(code) + " se usa para copiar, pegar o deshacer.";
    }
    for (int i = 0; i < kShortcutActions && i < shortcuts.size(); ++i) {
        if (static_cast<ShortcutAction>(i) != action && shortcuts[i] == code) {
            return "Ya se usa para «" + actionLabel(static_cast<ShortcutAction>(i)) + "».";
        }
    }
    return std::nullopt;
}

QString Settings::defaultFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/Zelvo Mirror/ajustes.json";
}

void Settings::load(const QString& file) {
    file_ = file;
    QFile f(file);
    if (f.open(QIODevice::ReadOnly)) {
        read(f.readAll());
    }
}

void Settings::read(const QByteArray& content) {
    const QJsonDocument doc = QJsonDocument::fromJson(content);
    if (!doc.isObject()) {
        return;
    }
    const QJsonObject o = doc.object();
    readInt(o, "ladoCorto", {720, 1080, 1440, 0}, shortSide);
    readInt(o, "fps", {30, 60, 90, 120}, fps);
    readInt(o, "bitrate", {2000000, 5000000, 8000000, 12000000, 16000000, 24000000}, bitrate);
    readBool(o, "h265", h265);
    readBool(o, "mkv", mkv);
    if (o.value("carpeta").isString()) {
        folder = o.value("carpeta").toString();
    }
    readBool(o, "toques", touches);
    readBool(o, "audio", audio);
    readBool(o, "controlar", control);
    readBool(o, "portapapeles", clipboard);
    readBool(o, "apagar", screenOff);
    readBool(o, "despierto", stayAwake);
    readBool(o, "historial", keepHistory);
    readBool(o, "abrirAlConectar", openOnConnect);
    readBool(o, "encima", alwaysOnTop);
    readBool(o, "conWindows", startAtLogin);
    readBool(o, "buscarVersion", checkForUpdates);

    const QJsonArray list = o.value("atajos").toArray();
    if (o.value("atajos").isArray() && list.size() == kShortcutActions &&
        std::all_of(list.begin(), list.end(),
                    [](const QJsonValue& v) { return isWholeNumber(v); })) {
        QList<int> codes;
        for (const QJsonValue& v : list) {
            codes << static_cast<int>(v.toDouble());
        }
        bool valid = true;
        for (int i = 0; i < kShortcutActions; ++i) {
            valid = valid && !shortcutError(codes[i], static_cast<ShortcutAction>(i), codes);
        }
        if (valid) {
            shortcuts = codes;
        }
    }

    static const QRegularExpression ipForm(R"(^\d{1,3}(\.\d{1,3}){3}\z)");
    const QJsonObject savedOnes = o.value("wifi").toObject();
    for (const QString& key : KeyOrder(content).keysOf("wifi")) {
        const QJsonValue value = savedOnes.value(key);
        const QJsonObject e = value.toObject();
        if (!value.isObject() || !e.value("ip").isString() ||
            !ipForm.match(e.value("ip").toString()).hasMatch()) {
            continue;
        }
        QString name;
        const QJsonValue n = e.value("nombre");
        if (n.isString()) {
            name = n.toString();
        } else if (!n.isUndefined()) {
            QByteArray printed;
            write(printed, n, 0);
            name = QString::fromUtf8(printed);
        }
        wifi.insert(key, {e.value("ip").toString(), name});
    }
}

QByteArray Settings::text() const {
    QJsonArray codes;
    for (int c : shortcuts) {
        codes.append(c);
    }
    const Members keys = {
        {"ladoCorto", shortSide},
        {"fps", fps},
        {"bitrate", bitrate},
        {"h265", h265},
        {"mkv", mkv},
        {"carpeta", folder},
        {"toques", touches},
        {"audio", audio},
        {"controlar", control},
        {"portapapeles", clipboard},
        {"apagar", screenOff},
        {"despierto", stayAwake},
        {"historial", keepHistory},
        {"abrirAlConectar", openOnConnect},
        {"encima", alwaysOnTop},
        {"conWindows", startAtLogin},
        {"buscarVersion", checkForUpdates},
        {"atajos", codes},
    };
    QByteArray out = "{\n";
    for (const auto& [key, value] : keys) {
        out += "  " + string(key) + ": ";
        write(out, value, 1);
        out += ",\n";
    }
    // Last, the remembered phones in their stored order, which a QJsonObject
    // would sort.
    Members savedOnes;
    for (const auto& [key, phone] : wifi) {
        savedOnes.append({key, QJsonObject{{"ip", phone.ip}, {"nombre", phone.name}}});
    }
    out += "  " + string("wifi") + ": ";
    writeObject(out, savedOnes, 1);
    out += "\n}\n";
    return out;
}

bool Settings::save() const {
    if (file_.isEmpty()) {
        return false;
    }
    if (!QDir().mkpath(QFileInfo(file_).absolutePath())) {
        return false;
    }
    const QString fresh = file_ + ".nuevo";
    // The file names the user's phones and their addresses: for the user's
    // eyes only, also when a leftover ".nuevo" had other permissions.
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile f(fresh);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate, ownerOnly) ||
        !f.setPermissions(ownerOnly)) {
        return false;
    }
    const QByteArray content = text();
    const bool written =
        f.write(content) == content.size() && f.flush() && ::fsync(f.handle()) == 0;
    f.close();
    std::error_code error;
    if (written) {
        std::filesystem::rename(QFile::encodeName(fresh).constData(),
                                QFile::encodeName(file_).constData(), error);
    }
    if (!written || error) {
        QFile::remove(fresh);
        return false;
    }
    return true;
}

contract::LiveOptions Settings::liveOptions() const {
    return {.control = control,
            .screenOff = screenOff,
            .clipboardSync = clipboard,
            .showTouches = touches,
            .audio = audio,
            .alwaysOnTop = alwaysOnTop};
}

const WifiPhone* RememberedWifiPhones::find(const QString& key) const {
    for (const Entry& entry : entries_) {
        if (entry.key == key) {
            return &entry.phone;
        }
    }
    return nullptr;
}

WifiPhone* RememberedWifiPhones::find(const QString& key) {
    return const_cast<WifiPhone*>(std::as_const(*this).find(key));
}

WifiPhone RememberedWifiPhones::value(const QString& key) const {
    const WifiPhone* phone = find(key);
    return phone != nullptr ? *phone : WifiPhone{};
}

void RememberedWifiPhones::insert(const QString& key, WifiPhone phone) {
    if (WifiPhone* stored = find(key)) {
        *stored = std::move(phone);
    } else {
        entries_.append({key, std::move(phone)});
    }
}

std::optional<WifiPhone> RememberedWifiPhones::take(const QString& key) {
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (entries_[i].key == key) {
            return entries_.takeAt(i).phone;
        }
    }
    return std::nullopt;
}

std::optional<Quality> Settings::quality() const {
    for (const QualityPreset& p : qualityPresets()) {
        if (p.shortSide == shortSide && p.fps == fps && p.bitrate == bitrate) {
            return p.value;
        }
    }
    return std::nullopt;
}

}  // namespace zelvo::app
