#include "app/services/telefonos.h"

#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QPointer>
#include <algorithm>

#include "app/services/adb.h"
#include "engine/method_channel.h"

namespace zelvo::app {

namespace {

const QString kNoListo = "El teléfono no está listo";
const QString kCambioTrasGrabar = "El cambio se aplica al terminar la grabación";

}  // namespace

Telefonos::Telefonos(Ajustes& ajustes, ZelvoCore& core, QObject* parent)
    : QObject(parent), ajustes_(ajustes), core_(core) {
    connect(&core_, &ZelvoCore::evento, this, &Telefonos::evento);
    core_.escuchar();
    reloj_.setInterval(kRelojMs);
    connect(&reloj_, &QTimer::timeout, this, &Telefonos::tic);
    reloj_.start();
}

Telefonos::~Telefonos() = default;

QCoro::Task<> Telefonos::empezar() {
    QPointer<Telefonos> yo(this);
    co_await aplicarComunes();
    if (!yo) {
        co_return;
    }
    try {
        co_await core_.bandeja(ajustes_.conWindows, ajustes_.conWindows);
    } catch (const engine::ChannelError&) {
        // The tray stays as it was; nothing for the user to act on.
    }
    if (!yo) {
        co_return;
    }
    buscarWifi();
}

// ---------------------------------------------------------------- queries

std::vector<TelefonoPtr> Telefonos::visibles() const {
    std::vector<TelefonoPtr> out;
    for (const TelefonoPtr& t : telefonos_) {
        if (t->wifi() && !t->conectado() && !t->abierto()) {
            continue;
        }
        const auto otros = gemelos(*t);
        if (std::any_of(otros.begin(), otros.end(),
                        [&](const TelefonoPtr& g) { return mejor(*g, *t); })) {
            continue;
        }
        out.push_back(t);
    }
    return out;
}

std::vector<TelefonoPtr> Telefonos::conectados() const {
    std::vector<TelefonoPtr> out;
    for (const TelefonoPtr& t : visibles()) {
        if (t->conectado() || t->abierto()) {
            out.push_back(t);
        }
    }
    return out;
}

TelefonoPtr Telefonos::actual() const {
    const auto vis = visibles();
    if (elegido_) {
        for (const TelefonoPtr& t : vis) {
            if (t->serial == *elegido_ && (t->conectado() || t->abierto())) {
                return t;
            }
        }
    }
    for (const TelefonoPtr& t : vis) {
        if (t->conectado()) {
            return t;
        }
    }
    return vis.empty() ? nullptr : vis.front();
}

TelefonoPtr Telefonos::buscar(const QString& serial) const {
    for (const TelefonoPtr& t : telefonos_) {
        if (t->serial == serial) {
            return t;
        }
    }
    return nullptr;
}

std::vector<TelefonoPtr> Telefonos::gemelos(const Telefono& t) const {
    std::vector<TelefonoPtr> out;
    if (t.serieEquipo.isEmpty()) {
        return out;
    }
    for (const TelefonoPtr& otro : telefonos_) {
        if (otro.get() != &t && otro->serieEquipo == t.serieEquipo) {
            out.push_back(otro);
        }
    }
    return out;
}

int Telefonos::orden(const Telefono& t) const {
    return (t.abierto() ? 4 : 0) + (t.conectado() ? 2 : 0) + (t.wifi() ? 0 : 1);
}

bool Telefonos::mejor(const Telefono& a, const Telefono& b) const {
    if (orden(a) != orden(b)) {
        return orden(a) > orden(b);
    }
    const auto pos = [this](const Telefono& t) {
        return std::find_if(telefonos_.begin(), telefonos_.end(),
                            [&](const TelefonoPtr& p) { return p.get() == &t; });
    };
    return pos(a) < pos(b);
}

contract::LiveOptions Telefonos::vivas() const {
    return {.control = ajustes_.controlar,
            .screenOff = ajustes_.apagar,
            .clipboardSync = ajustes_.portapapeles,
            .showTouches = ajustes_.toques,
            .audio = ajustes_.audio,
            .alwaysOnTop = ajustes_.encima};
}

void Telefonos::guardar() {
    ajustes_.guardar();
}

// ---------------------------------------------------------------- events

void Telefonos::evento(const engine::EncodableValue& valor) {
    registro_.anotar(ZelvoCore::mapa(valor));
    if (const auto e = contract::eventFromValue(valor)) {
        std::visit([this](const auto& tipo) { atender(tipo); }, *e);
    }
    avisar();
}

void Telefonos::atender(const contract::DeviceListEvent& e) {
    QSet<QString> presentes;
    for (const contract::Device& d : e.devices) {
        presentes.insert(QString::fromStdString(d.serial));
    }
    for (const TelefonoPtr& t : telefonos_) {
        if (!presentes.contains(t->serial)) {
            t->estado = "desconectado";
            t->preparado = false;
        }
    }
    std::erase_if(telefonos_, [](const TelefonoPtr& t) {
        return t->estado == "desconectado" && !t->abierto();
    });
    for (const contract::Device& d : e.devices) {
        const QString serial = QString::fromStdString(d.serial);
        TelefonoPtr t = buscar(serial);
        if (!t) {
            t = std::make_shared<Telefono>();
            t->serial = serial;
            telefonos_.push_back(t);
        }
        t->estado = QString::fromStdString(d.state);
        if (!d.model.empty()) {
            t->modelo = QString::fromStdString(d.model);
        }
        if (t->conectado() && !t->preparado) {
            preparar(t);
        }
    }
    for (const TelefonoPtr& t : telefonos_) {
        if (t->abierto() && !t->conectado()) {
            QTimer::singleShot(kTraspasoMs, this, [this, t] { pasarAlOtro(t); });
        }
    }
}

void Telefonos::atender(const contract::SettingsRequestEvent&) {
    if (alAbrirAjustes) {
        alAbrirAjustes();
    }
}

void Telefonos::atender(const contract::SessionEvent& e) {
    using contract::SessionState;
    const TelefonoPtr t = buscar(QString::fromStdString(e.serial));
    if (!t) {
        return;
    }
    t->sesion = e.state;
    t->detalle = QString::fromStdString(e.detail);
    if (e.state == SessionState::connected && t->grabarAlConectar) {
        t->grabarAlConectar = false;
        core_.grabar(t->serial, true);
    }
    if (e.state == SessionState::connected && t->capturarAlConectar) {
        t->capturarAlConectar = false;
        core_.capturar(t->serial);
    }
    if (e.state == SessionState::closed || e.state == SessionState::failed) {
        t->grabarAlConectar = false;
        t->capturarAlConectar = false;
    }
    if (e.state != SessionState::connected) {
        t->fps.reset();
        t->latencia.reset();
    }
    if (e.state == SessionState::closed) {
        if (const TelefonoPtr gemelo = traspasos_.take(t->serial); gemelo && gemelo->conectado()) {
            abrir(gemelo);
        }
        if (porReabrir_.remove(t->serial) && t->conectado()) {
            abrir(t);
        }
    }
}

void Telefonos::atender(const contract::ReadoutEvent& e) {
    if (const TelefonoPtr t = buscar(QString::fromStdString(e.serial))) {
        (e.readout == contract::Readout::frameRate ? t->fps : t->latencia) = e.value;
    }
}

void Telefonos::atender(const contract::RecordingEvent& e) {
    using contract::RecordingState;
    // "archivo" reloads the recordings library, which lives in its own service.
    const TelefonoPtr t = buscar(QString::fromStdString(e.serial));
    if (!t) {
        return;
    }
    if (e.state == RecordingState::preparing) {
        t->grabando = true;
        t->avisoGrabacion.clear();
    } else if (e.state == RecordingState::recordingWithoutAudio) {
        t->avisoGrabacion = "Se está grabando sin sonido: el teléfono no entregó el audio.";
    } else if (e.state == RecordingState::failed) {
        t->avisoGrabacion = QString::fromStdString(e.detail);
    } else if (e.state == RecordingState::finished) {
        t->grabando = false;
        if (reabrirTrasGrabar_.remove(t->serial)) {
            reabrirVentana(t);
        }
    }
}

void Telefonos::atender(const contract::ClipboardEvent& e) {
    if (!ajustes_.historial) {
        return;
    }
    const TelefonoPtr t = buscar(QString::fromStdString(e.serial));
    Copia c{QString::fromStdString(e.text), e.origin == contract::ClipboardOrigin::pc,
            t ? t->titulo() : QString(), QDateTime::currentDateTime()};
    sumarCopia(copias_, c);
}

void Telefonos::atender(const contract::TouchesEvent& e) {
    ajustes_.toques = e.shown;
    guardar();
}

void Telefonos::atender(const contract::ShowAppEvent&) {
    if (alMostrarApp) {
        alMostrarApp();
    }
}

void Telefonos::tic() {
    for (const TelefonoPtr& t : telefonos_) {
        if (t->conectado()) {
            info(t);
        }
    }
    buscarWifi();
}

// ---------------------------------------------------------------- phones

QCoro::Task<> Telefonos::preparar(TelefonoPtr t) {
    QPointer<Telefonos> yo(this);
    t->preparado = true;
    co_await info(t);
    if (!yo) {
        co_return;
    }
    if (t->conectado()) {
        const QString id = t->identidad();
        const bool nuevo = !vistos_.contains(id);
        vistos_.insert(id);
        const auto otros = gemelos(*t);
        const bool gemeloAbierto = std::any_of(otros.begin(), otros.end(),
                                               [](const TelefonoPtr& g) { return g->abierto(); });
        if (nuevo && ajustes_.abrirAlConectar && !gemeloAbierto) {
            co_await abrir(t);
            if (!yo) {
                co_return;
            }
        }
    }
    co_await actualizarIp(t);
}

QCoro::Task<> Telefonos::info(TelefonoPtr t) {
    QPointer<Telefonos> yo(this);
    const QStringList args{"-s", t->serial, "shell", kScriptInfo};
    const QString salida = co_await correr(args);
    if (!yo) {
        co_return;
    }
    if (leerInfo(*t, salida)) {
        avisar();
    } else {
        // A phone whose size was never read is prepared again at the next list.
        t->preparado = t->ancho > 0;
    }
}

QCoro::Task<QString> Telefonos::correr(QStringList args) {
    const Adb::Resultado r =
        co_await Adb::ejecutar(std::move(args), std::chrono::seconds(8), Adb::AlVencer::matar);
    co_return r.terminado&& r.codigo == 0 ? QString::fromUtf8(r.salida) : QString();
}

QCoro::Task<bool> Telefonos::conectar(QString ip) {
    const QStringList args{"connect", ip + ":5555"};
    const QString salida = co_await correr(args);
    co_return salida.contains("connected to");
}

QCoro::Task<QString> Telefonos::ip(TelefonoPtr t) {
    const QString salida = co_await Adb::shell(t->serial, "ip -f inet addr show wlan0", 8);
    co_return leerIp(salida);
}

QCoro::Task<> Telefonos::actualizarIp(TelefonoPtr t) {
    QPointer<Telefonos> yo(this);
    if (t->wifi() || !ajustes_.wifi.contains(t->serieEquipo)) {
        co_return;
    }
    const QString nueva = co_await ip(t);
    if (!yo || nueva.isEmpty()) {
        co_return;
    }
    const auto it = ajustes_.wifi.find(t->serieEquipo);
    if (it == ajustes_.wifi.end()) {
        co_return;  // forgotten meanwhile
    }
    if (it->ip != nueva) {
        it->ip = nueva;
        guardar();
    }
    const auto otros = gemelos(*t);
    if (std::none_of(otros.begin(), otros.end(),
                     [](const TelefonoPtr& g) { return g->conectado(); })) {
        co_await conectar(nueva);
    }
}

void Telefonos::elegir(const Telefono& t) {
    elegido_ = t.serial;
    avisar();
}

QCoro::Task<> Telefonos::abrir(TelefonoPtr t) {
    QPointer<Telefonos> yo(this);
    contract::OpenMirrorRequest o{
        .serial = t->serial.toStdString(),
        .maxSize = maxSize(ajustes_.ladoCorto, t->ancho, t->alto),
        .fps = ajustes_.fps,
        .bitrate = ajustes_.bitrate,
        .h265 = ajustes_.h265,
        .stayAwake = ajustes_.despierto,
        .live = vivas(),
        .title = t->titulo().toStdString(),
    };
    try {
        co_await core_.abrir(std::move(o));
    } catch (const engine::ChannelError&) {
        if (yo) {
            t->detalle = kNoListo;
            avisar();
        }
    }
}

QCoro::Task<> Telefonos::grabar(TelefonoPtr t) {
    if (t->grabando) {
        core_.grabar(t->serial, false);
    } else if (t->sesion == contract::SessionState::connected) {
        core_.grabar(t->serial, true);
    } else {
        t->grabarAlConectar = true;
        co_await abrir(t);
    }
}

QCoro::Task<> Telefonos::capturar(TelefonoPtr t) {
    if (t->sesion == contract::SessionState::connected) {
        core_.capturar(t->serial);
    } else {
        t->capturarAlConectar = true;
        co_await abrir(t);
    }
}

void Telefonos::pasarAlOtro(const TelefonoPtr& t) {
    if (!t->abierto() || t->conectado()) {
        return;
    }
    const auto otros = gemelos(*t);
    const auto gemelo = std::find_if(otros.begin(), otros.end(),
                                     [](const TelefonoPtr& g) { return g->conectado(); });
    if (gemelo == otros.end()) {
        return;
    }
    if (!(*gemelo)->abierto()) {
        traspasos_.insert(t->serial, *gemelo);
    }
    core_.cerrar(t->serial);
}

// ---------------------------------------------------------------- Wi-Fi

QCoro::Task<std::optional<QString>> Telefonos::activarWifi(TelefonoPtr t) {
    QPointer<Telefonos> yo(this);
    if (t->serieEquipo.isEmpty()) {
        co_return "Espera un momento a que el teléfono termine de conectarse.";
    }
    if (t->grabando) {
        co_return "Detén la grabación primero.";
    }
    const QString direccion = co_await ip(t);
    if (!yo) {
        co_return std::nullopt;
    }
    if (direccion.isEmpty()) {
        co_return "El teléfono no está en una red Wi-Fi. Conéctalo a la misma red del PC.";
    }
    const QStringList tcpip{"-s", t->serial, "tcpip", "5555"};
    co_await correr(tcpip);
    bool conectado = false;
    for (int intento = 0; intento < 6 && !conectado && yo; ++intento) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1500));
        conectado = yo && co_await conectar(direccion);
    }
    if (!yo) {
        co_return std::nullopt;
    }
    if (!conectado) {
        const QStringList usb{"-s", t->serial, "usb"};
        co_await correr(usb);
        co_return "El PC no pudo llegar al teléfono. Revisa que estén en la misma red y que el "
                  "router no los aísle.";
    }
    ajustes_.wifi.insert(t->serieEquipo, {direccion, t->titulo()});
    guardar();
    avisar();
    co_return std::nullopt;
}

QCoro::Task<> Telefonos::desactivarWifi(QString clave) {
    QPointer<Telefonos> yo(this);
    const auto it = ajustes_.wifi.find(clave);
    if (it == ajustes_.wifi.end()) {
        guardar();
        avisar();
        co_return;
    }
    const TelefonoWifi quitado = *it;
    ajustes_.wifi.erase(it);
    guardar();
    avisar();
    const auto primero =
        std::find_if(telefonos_.begin(), telefonos_.end(),
                     [&](const TelefonoPtr& t) { return t->serieEquipo == clave; });
    if (primero != telefonos_.end() && (*primero)->conectado()) {
        const QStringList usb{"-s", (*primero)->serial, "usb"};
        co_await correr(usb);
        if (!yo) {
            co_return;
        }
    }
    const QStringList desconectar{"disconnect", quitado.ip + ":5555"};
    co_await correr(desconectar);
}

QCoro::Task<> Telefonos::buscarWifi() {
    if (buscandoWifi_) {
        co_return;
    }
    QPointer<Telefonos> yo(this);
    buscandoWifi_ = true;
    const QMap<QString, TelefonoWifi> guardados = ajustes_.wifi;
    for (auto it = guardados.begin(); it != guardados.end() && yo; ++it) {
        if (std::any_of(telefonos_.begin(), telefonos_.end(), [&](const TelefonoPtr& t) {
                return t->serieEquipo == it.key() && t->conectado();
            })) {
            continue;
        }
        const TelefonoPtr viejo = buscar(it->ip + ":5555");
        if (viejo && !viejo->conectado()) {
            const QStringList desconectar{"disconnect", viejo->serial};
            co_await correr(desconectar);
            if (!yo) {
                break;
            }
        }
        co_await conectar(it->ip);
    }
    if (yo) {
        buscandoWifi_ = false;
    }
}

QCoro::Task<> Telefonos::buscarDeNuevo() {
    QPointer<Telefonos> yo(this);
    const QStringList args{"reconnect", "offline"};
    co_await correr(args);
    if (yo) {
        co_await buscarWifi();
    }
}

// ---------------------------------------------------------------- settings

void Telefonos::opciones(const CambioOpciones& cambio) {
    ajustes_.controlar = cambio.control.value_or(ajustes_.controlar);
    ajustes_.portapapeles = cambio.copiar.value_or(ajustes_.portapapeles);
    ajustes_.apagar = cambio.apagar.value_or(ajustes_.apagar);
    ajustes_.toques = cambio.toques.value_or(ajustes_.toques);
    ajustes_.audio = cambio.audio.value_or(ajustes_.audio);
    ajustes_.encima = cambio.encima.value_or(ajustes_.encima);
    guardar();
    for (const TelefonoPtr& t : telefonos_) {
        if (t->abierto()) {
            core_.opciones(t->serial, vivas());
        }
    }
    avisar();
}

void Telefonos::cambiarCalidad(Calidad calidad) {
    if (ajustes_.calidad() == calidad) {
        return;
    }
    const PresetCalidad& p = preset(calidad);
    cambiarVideo([&p](Ajustes& a) {
        a.ladoCorto = p.ladoCorto;
        a.fps = p.fps;
        a.bitrate = p.bitrate;
    });
}

void Telefonos::cambiarVideo(const std::function<void(Ajustes&)>& cambio) {
    cambio(ajustes_);
    guardar();
    for (const TelefonoPtr& t : telefonos_) {
        reabrirVentana(t);
    }
    avisar();
}

void Telefonos::reabrirVentana(const TelefonoPtr& t) {
    if (!t->abierto()) {
        return;
    }
    if (t->grabando) {
        reabrirTrasGrabar_.insert(t->serial);
        core_.aviso(t->serial, kCambioTrasGrabar);
    } else {
        porReabrir_.insert(t->serial);
        core_.cerrar(t->serial);
    }
}

QCoro::Task<> Telefonos::aplicarComunes() {
    QPointer<Telefonos> yo(this);
    try {
        const QString carpeta =
            co_await core_.ajustes(ajustes_.carpeta, ajustes_.mkv, ajustes_.atajos);
        if (yo) {
            carpetaGrabaciones_ = carpeta;
        }
    } catch (const engine::ChannelError&) {
        // The native side keeps its previous settings.
    }
}

QCoro::Task<> Telefonos::cambiarComunes(std::function<void(Ajustes&)> cambio) {
    QPointer<Telefonos> yo(this);
    cambio(ajustes_);
    guardar();
    avisar();
    co_await aplicarComunes();
    if (yo) {
        avisar();
    }
}

QCoro::Task<> Telefonos::cambiarInicio(bool activo) {
    ajustes_.conWindows = activo;
    guardar();
    avisar();
    try {
        co_await core_.bandeja(activo, true);
    } catch (const engine::ChannelError&) {
        // The tray keeps its state; the setting is stored for the next start.
    }
}

void Telefonos::cambiarHistorial(bool activo) {
    ajustes_.historial = activo;
    guardar();
    if (!activo) {
        copias_.clear();
    }
    avisar();
}

void Telefonos::cambiarBuscarVersion(bool activo) {
    ajustes_.buscarVersion = activo;
    guardar();
    avisar();
}

void Telefonos::borrarHistorial() {
    copias_.clear();
    avisar();
}

}  // namespace zelvo::app
