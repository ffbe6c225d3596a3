#include "app/services/emparejar.h"

#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "app/services/adb.h"

namespace zelvo::app {

namespace {

QString alAzar(int largo) {
    static const QString kLetras = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString out;
    for (int i = 0; i < largo; ++i) {
        out += kLetras[QRandomGenerator::system()->bounded(static_cast<int>(kLetras.size()))];
    }
    return out;
}

const QString kNoVinculo =
    "No se pudo vincular. Revisa que el PC y el teléfono estén en la misma red Wi-Fi.";
const QString kNoConecto =
    "Quedó vinculado, pero no se pudo conectar. Apaga y enciende «Depuración inalámbrica».";

}  // namespace

QList<ServicioMdns> leerMdns(const QString& texto) {
    static const QRegularExpression linea(
        R"(^(\S+)\s+(_adb[\w-]*\._tcp)\.?\s+(\d+\.\d+\.\d+\.\d+):(\d+))",
        QRegularExpression::MultilineOption);
    QList<ServicioMdns> out;
    for (auto it = linea.globalMatch(texto); it.hasNext();) {
        const auto m = it.next();
        bool numero = false;
        const int puerto = m.captured(4).toInt(&numero);
        if (numero && puerto > 0 && puerto < 65536) {  // anyone on the network may announce
            out.append({m.captured(1), m.captured(2), m.captured(3), puerto});
        }
    }
    return out;
}

Emparejador::Emparejador(std::function<void()> alCambiar, QObject* parent)
    : QObject(parent),
      nombre_("zelvomirror-" + alAzar(8)),
      clave_(alAzar(12)),
      alCambiar_(std::move(alCambiar)) {
    reloj_.setInterval(1000);
    connect(&reloj_, &QTimer::timeout, this, [this] { mirar(); });
}

Emparejador::~Emparejador() {
    cerrar();
}

void Emparejador::empezar() {
    reloj_.start();
}

void Emparejador::cerrar() {
    cerrado_ = true;
    reloj_.stop();
}

QString Emparejador::textoQr() const {
    return "WIFI:T:ADB;S:" + nombre_ + ";P:" + clave_ + ";;";
}

void Emparejador::poner(PasoQr paso, const QString& texto) {
    paso_ = paso;
    error_ = texto;
    if (!cerrado_ && alCambiar_) {
        alCambiar_();
    }
}

QCoro::Task<QString> Emparejador::adb(QStringList args, int segundos) {
    const Adb::Resultado r = co_await Adb::ejecutar(std::move(args), std::chrono::seconds(segundos),
                                                    Adb::AlVencer::matar);
    if (!r.terminado) {
        co_return QString();
    }
    co_return QString::fromUtf8(r.salida) + "\n" + QString::fromUtf8(r.error);
}

QCoro::Task<> Emparejador::mirar() {
    if (ocupado_ || cerrado_) {
        co_return;
    }
    QPointer<Emparejador> yo(this);
    ocupado_ = true;
    const QStringList args{"mdns", "services"};
    const QString salida = co_await adb(args);
    if (!yo) {
        co_return;
    }
    for (const ServicioMdns& s : leerMdns(salida)) {
        if (s.nombre == nombre_ && s.tipo.contains("pairing")) {
            if (!cerrado_) {
                reloj_.stop();
                co_await vincular(s.destino(), clave_);
            }
            break;
        }
    }
    if (yo) {
        ocupado_ = false;
    }
}

QCoro::Task<> Emparejador::vincular(QString destino, QString clave) {
    QPointer<Emparejador> yo(this);
    poner(PasoQr::vinculando);
    const QStringList pair{"pair", destino, clave};
    const QString salida = co_await adb(pair, 25);
    if (!yo || cerrado_) {
        co_return;
    }
    if (!salida.contains("Successfully paired")) {
        poner(PasoQr::error, kNoVinculo);
        co_return;
    }
    poner(PasoQr::conectando);
    const QString host = destino.section(':', 0, 0);
    static const QRegularExpression guidEnSalida(R"(guid=(\S+?)\])");
    const QString guid = guidEnSalida.match(salida).captured(1);

    QStringList alternativas;
    if (!guid.isEmpty()) {
        alternativas << QRegularExpression::escape(guid);
    }
    alternativas << QRegularExpression::escape(host);
    const QRegularExpression listado("^(" + alternativas.join('|') + R"()\S*\s+device)",
                                     QRegularExpression::MultilineOption);

    for (int ronda = 0; ronda < kRondasConexion && !cerrado_; ++ronda) {
        const QStringList mdns{"mdns", "services"};
        const QList<ServicioMdns> servicios = leerMdns(co_await adb(mdns));
        if (!yo || cerrado_) {
            co_return;
        }
        const ServicioMdns* conexion = nullptr;
        for (const ServicioMdns& s : servicios) {
            if (s.tipo.contains("connect") &&
                (guid.isEmpty() ? s.ip == host : s.nombre.startsWith(guid))) {
                conexion = &s;
                break;
            }
        }
        const QStringList devices{"devices"};
        const QString lista = co_await adb(devices);
        if (!yo || cerrado_) {
            co_return;
        }
        if (listado.match(lista).hasMatch()) {
            poner(PasoQr::listo);
            co_return;
        }
        if (conexion) {
            const QStringList connect{"connect", conexion->destino()};
            const QString r = co_await adb(connect);
            if (!yo || cerrado_) {
                co_return;
            }
            if (r.contains("connected to")) {
                poner(PasoQr::listo);
                co_return;
            }
        }
        co_await QCoro::sleepFor(std::chrono::seconds(1));
        if (!yo) {
            co_return;
        }
    }
    if (!cerrado_) {
        poner(PasoQr::error, kNoConecto);
    }
}

QCoro::Task<> Emparejador::conCodigo(QString direccion, QString codigo) {
    static const QRegularExpression formaDireccion(R"(^(\d{1,3}(?:\.\d{1,3}){3}):(\d{2,5})$)");
    static const QRegularExpression formaCodigo(R"(^\d{6}$)");
    const QString d = direccion.trimmed();
    const QString c = codigo.trimmed();
    if (!formaDireccion.match(d).hasMatch()) {
        poner(PasoQr::error, "Escribe la dirección completa, por ejemplo 192.168.1.18:37123.");
        co_return;
    }
    if (!formaCodigo.match(c).hasMatch()) {
        poner(PasoQr::error, "El código tiene 6 números.");
        co_return;
    }
    reloj_.stop();
    co_await vincular(d, c);
}

}  // namespace zelvo::app
