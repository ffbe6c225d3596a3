#include "app/services/phone_details.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "app/services/adb.h"
#include "app/services/transfers.h"

namespace zelvo::app {

namespace {

constexpr int kDetailsSeconds = 15;

// The first capture of `pattern` (multi-line) in `text` as a whole number
// that fits an int, or nothing.
std::optional<int> firstNumber(const QString& text, const char* pattern) {
    const QRegularExpression re(QString::fromLatin1(pattern), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const int n = m.captured(1).toInt(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

// Kilobytes as bytes, or nothing when the text is not a count that fits.
std::optional<qint64> kilobytes(const QString& text) {
    bool ok = false;
    const qint64 k = text.toLongLong(&ok);
    if (!ok || k < 0 || k > std::numeric_limits<qint64>::max() / 1024) {
        return std::nullopt;
    }
    return k * 1024;
}

std::optional<QString> battery(const QString& part) {
    const auto level = firstNumber(part, R"(^\s*level: *(-?\d+))");
    if (!level) {
        return std::nullopt;
    }
    QString text = QString::number(*level) + " %";
    const auto status = firstNumber(part, R"(^\s*status: *(-?\d+))");
    if (status == 2) {
        text += " · cargando";
    } else if (status == 5) {
        text += " · llena";
    }
    return text;
}

std::optional<QString> temperature(const QString& part) {
    const auto tenths = firstNumber(part, R"(^\s*temperature: *(-?\d+))");
    if (!tenths) {
        return std::nullopt;
    }
    return QString::number(*tenths / 10.0, 'f', 1).replace('.', ',') + " °C";
}

std::optional<QString> storage(const QString& part) {
    const QStringList fields = part.split(QRegularExpression(R"(\s+)"), Qt::SkipEmptyParts);
    if (fields.size() < 4) {
        return std::nullopt;
    }
    const auto total = kilobytes(fields[1]);
    const auto free = kilobytes(fields[3]);
    if (!total || !free) {
        return std::nullopt;
    }
    return sizeText(*free) + " libres de " + sizeText(*total);
}

std::optional<QString> memory(const QString& part) {
    static const QRegularExpression digits(R"(\d+)");
    const auto bytes = kilobytes(digits.match(part).captured(0));
    return bytes ? std::optional(sizeText(*bytes)) : std::nullopt;
}

std::optional<QString> uptime(const QString& part) {
    const QString first = part.section(' ', 0, 0, QString::SectionSkipEmpty);
    bool ok = false;
    const double seconds = first.toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || seconds < 0) {
        return std::nullopt;
    }
    const double hours = seconds / 3600;
    if (hours >= 48) {
        return QString::number(std::floor(hours / 24), 'f', 0) + " días";
    }
    return QString::number(std::floor(hours), 'f', 0) + " h";
}

QString link(const Phone& t) {
    if (!t.wifi()) {
        return "USB";
    }
    return t.serial.contains(':') ? "Wi-Fi local (" + t.serial.section(':', 0, 0) + ")"
                                  : QString("Wi-Fi local");
}

}  // namespace

QString detailsScript(const QString& marker) {
    return QString(
               "dumpsys battery; echo %1; df -k /data | tail -1; echo %1; "
               "getprop ro.build.version.security_patch; echo %1; "
               "pm list packages -3 | wc -l; echo %1; grep MemTotal /proc/meminfo; echo %1; "
               "getprop ro.product.model; echo %1; getprop ro.product.manufacturer; echo %1; "
               "cat /proc/uptime")
        .arg(marker);
}

QList<DetailRow> readDetails(const Phone& t, const QString& output, const QString& marker) {
    QStringList parts = output.split(marker);
    if (parts.size() < 8) {
        return {};
    }
    for (QString& part : parts) {
        part = part.trimmed();
    }
    QList<DetailRow> rows;
    QStringList maker;
    for (const QString& s : {parts[6], parts[5]}) {
        if (!s.isEmpty()) {
            maker << s;
        }
    }
    rows.append({"Modelo", maker.join(" · ")});
    if (t.android) {
        rows.append({"Android", *t.android});
    }
    if (!parts[2].isEmpty()) {
        rows.append({"Parche de seguridad", parts[2]});
    }
    const auto add = [&rows](const char* label, const std::optional<QString>& value) {
        if (value) {
            rows.append({label, *value});
        }
    };
    add("Batería", battery(parts[0]));
    add("Temperatura", temperature(parts[0]));
    add("Almacenamiento", storage(parts[1]));
    add("Memoria", memory(parts[4]));
    if (t.width > 0) {
        rows.append({"Pantalla", QString::number(t.width) + " × " + QString::number(t.height)});
    }
    bool appsOk = false;
    const qint64 apps = parts[3].toLongLong(&appsOk);
    if (appsOk && apps >= 0) {
        rows.append({"Apps instaladas", QString::number(apps)});
    }
    add("Encendido hace", uptime(parts[7]));
    rows.append({"Conexión", link(t)});
    return rows;
}

QCoro::Task<QList<DetailRow>> phoneDetails(Phone t) {
    const QString marker = newInfoMarker();
    const QString output = co_await Adb::shell(t.serial, detailsScript(marker), kDetailsSeconds);
    co_return readDetails(t, output, marker);
}

}  // namespace zelvo::app
