#include "app/services/phone.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <cmath>

namespace zelvo::app {

QString newInfoMarker() {
    return "@" +
           QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0');
}

QString infoScript(const QString& marker) {
    return QString(
               "getprop ro.product.marketname; echo %1; getprop ro.product.model; echo %1; "
               "getprop ro.build.version.release; echo %1; wm size; echo %1; "
               "dumpsys battery; echo %1; getprop ro.product.manufacturer; "
               "getprop persist.security.adbinput; echo %1; getprop ro.serialno")
        .arg(marker);
}

bool Phone::wifi() const {
    static const QRegularExpression network(R"(^\d+\.\d+\.\d+\.\d+:\d+\z|_adb-tls-connect\._tcp)");
    return network.match(serial).hasMatch();
}

QString Phone::title() const {
    if (name) {
        return *name;
    }
    if (!model.isEmpty()) {
        return QString(model).replace('_', ' ');
    }
    return serial;
}

bool readInfoOutput(Phone& t, const QString& output, const QString& marker) {
    const QStringList parts = output.split(marker);
    if (parts.size() < 5) {
        return false;
    }
    const QString brand = parts[0].trimmed();
    const QString model = parts[1].trimmed();
    t.name = !brand.isEmpty()   ? std::optional(brand)
             : !model.isEmpty() ? std::optional(model)
                                : std::nullopt;
    t.android = parts[2].trimmed();

    static const QRegularExpression size(R"((\d+)x(\d+))");
    QRegularExpressionMatch last;
    for (auto it = size.globalMatch(parts[3]); it.hasNext();) {
        last = it.next();
    }
    const auto plausible = [](int side) { return side >= 120 && side <= 16384; };
    if (last.hasMatch() && plausible(last.captured(1).toInt()) &&
        plausible(last.captured(2).toInt())) {
        t.width = last.captured(1).toInt();
        t.height = last.captured(2).toInt();
    }

    static const QRegularExpression level(R"(^\s*level: (\d+))",
                                          QRegularExpression::MultilineOption);
    const QRegularExpressionMatch n = level.match(parts[4]);
    t.battery = n.hasMatch() ? std::optional(n.captured(1)) : std::nullopt;

    if (parts.size() > 5) {
        const QStringList tokens =
            parts[5].trimmed().split(QRegularExpression(R"(\s+)"), Qt::SkipEmptyParts);
        const bool xiaomi = !tokens.isEmpty() && tokens[0].toLower() == "xiaomi";
        t.controlAllowed = !xiaomi || (tokens.size() > 1 && tokens[1] == "1");
    }
    if (parts.size() > 6) {
        t.hardwareSerial = parts[6].trimmed();
    }
    return true;
}

QString readIp(const QString& output) {
    static const QRegularExpression inet(R"(inet (\d+\.\d+\.\d+\.\d+))");
    return inet.match(output).captured(1);
}

int maxSize(int shortSide, int width, int height) {
    if (shortSide == 0) {
        return 0;
    }
    if (width <= 0 || height <= 0) {
        return shortSide * 20 / 9;
    }
    const double length = std::max(width, height);
    const double shorter = std::min(width, height);
    return static_cast<int>(std::round(shortSide * length / shorter));
}

std::optional<long> shownValue(std::optional<double> reading) {
    if (!reading) {
        return std::nullopt;
    }
    return std::lround(*reading);
}

}  // namespace zelvo::app
