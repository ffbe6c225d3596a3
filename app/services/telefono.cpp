#include "app/services/telefono.h"

#include <QRegularExpression>
#include <cmath>

namespace zelvo::app {

const char* const kScriptInfo =
    "getprop ro.product.marketname; echo @; getprop ro.product.model; echo @; "
    "getprop ro.build.version.release; echo @; wm size; echo @; dumpsys battery; echo @; "
    "getprop ro.product.manufacturer; getprop persist.security.adbinput; echo @; "
    "getprop ro.serialno";

bool Telefono::wifi() const {
    static const QRegularExpression red(R"(^\d+\.\d+\.\d+\.\d+:\d+$|_adb-tls-connect\._tcp)");
    return red.match(serial).hasMatch();
}

QString Telefono::titulo() const {
    if (nombre) {
        return *nombre;
    }
    if (!modelo.isEmpty()) {
        return QString(modelo).replace('_', ' ');
    }
    return serial;
}

bool leerInfo(Telefono& t, const QString& salida) {
    const QStringList partes = salida.split('@');
    if (partes.size() < 5) {
        return false;
    }
    const QString marca = partes[0].trimmed();
    const QString modelo = partes[1].trimmed();
    t.nombre = !marca.isEmpty()    ? std::optional(marca)
               : !modelo.isEmpty() ? std::optional(modelo)
                                   : std::nullopt;
    t.android = partes[2].trimmed();

    static const QRegularExpression tamano(R"((\d+)x(\d+))");
    QRegularExpressionMatch ultimo;
    for (auto it = tamano.globalMatch(partes[3]); it.hasNext();) {
        ultimo = it.next();
    }
    if (ultimo.hasMatch()) {
        t.ancho = ultimo.captured(1).toInt();
        t.alto = ultimo.captured(2).toInt();
    }

    static const QRegularExpression nivel(R"(^\s*level: (\d+))",
                                          QRegularExpression::MultilineOption);
    const QRegularExpressionMatch n = nivel.match(partes[4]);
    t.bateria = n.hasMatch() ? std::optional(n.captured(1)) : std::nullopt;

    if (partes.size() > 5) {
        const QStringList fichas =
            partes[5].trimmed().split(QRegularExpression(R"(\s+)"), Qt::SkipEmptyParts);
        const bool xiaomi = !fichas.isEmpty() && fichas[0].toLower() == "xiaomi";
        t.controlPermitido = !xiaomi || (fichas.size() > 1 && fichas[1] == "1");
    }
    if (partes.size() > 6) {
        t.serieEquipo = partes[6].trimmed();
    }
    return true;
}

QString leerIp(const QString& salida) {
    static const QRegularExpression inet(R"(inet (\d+\.\d+\.\d+\.\d+))");
    return inet.match(salida).captured(1);
}

int maxSize(int ladoCorto, int ancho, int alto) {
    if (ladoCorto == 0) {
        return 0;
    }
    if (ancho == 0) {
        return ladoCorto * 20 / 9;
    }
    const double largo = std::max(ancho, alto);
    const double corto = std::min(ancho, alto);
    return static_cast<int>(std::round(ladoCorto * largo / corto));
}

std::optional<long> mostrada(std::optional<double> lectura) {
    if (!lectura) {
        return std::nullopt;
    }
    return std::lround(*lectura);
}

}  // namespace zelvo::app
