#include "app/services/telefonos.h"

#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <algorithm>

#include "app/services/adb.h"

namespace zelvo::app {

Telefonos::Telefonos(Ajustes& ajustes, ZelvoCore& core, QObject* parent)
    : QObject(parent),
      ajustes_(ajustes),
      core_(core),
      mirrors_(
          phones_, core, ajustes, [this] { avisar(); }, this),
      wifi_(
          phones_, ajustes, [this] { avisar(); }, this),
      intake_(
          core,
          [this](const contract::Event& e) {
              if (std::visit([this](const auto& typed) { return atender(typed); }, e)) {
                  avisar();
              }
          },
          this) {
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
    if (!co_await core_.bandeja(ajustes_.conWindows, ajustes_.conWindows)) {
        // The tray stays as it was; nothing for the user to act on.
    }
    if (!yo) {
        co_return;
    }
    wifi_.reconnect();
}

// ---------------------------------------------------------------- queries

std::vector<TelefonoPtr> Telefonos::visibles() const {
    std::vector<TelefonoPtr> out;
    for (const TelefonoPtr& t : phones_.all()) {
        if (t->wifi() && !t->conectado() && !t->abierto()) {
            continue;
        }
        const auto otros = phones_.twins(*t);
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

int Telefonos::orden(const Telefono& t) const {
    return (t.abierto() ? 4 : 0) + (t.conectado() ? 2 : 0) + (t.wifi() ? 0 : 1);
}

bool Telefonos::mejor(const Telefono& a, const Telefono& b) const {
    if (orden(a) != orden(b)) {
        return orden(a) > orden(b);
    }
    const auto& all = phones_.all();
    const auto pos = [&all](const Telefono& t) {
        return std::find_if(all.begin(), all.end(),
                            [&](const TelefonoPtr& p) { return p.get() == &t; });
    };
    return pos(a) < pos(b);
}

void Telefonos::guardar() {
    ajustes_.guardar();
}

// ---------------------------------------------------------------- events

bool Telefonos::atender(const contract::DeviceListEvent& e) {
    QSet<QString> presentes;
    for (const contract::Device& d : e.devices) {
        presentes.insert(QString::fromStdString(d.serial));
    }
    for (const TelefonoPtr& t : phones_.all()) {
        if (!presentes.contains(t->serial)) {
            t->estado = "desconectado";
            t->preparado = false;
        }
    }
    phones_.removeIf(
        [](const TelefonoPtr& t) { return t->estado == "desconectado" && !t->abierto(); });
    for (const contract::Device& d : e.devices) {
        const TelefonoPtr t = phones_.findOrAdd(QString::fromStdString(d.serial));
        t->estado = QString::fromStdString(d.state);
        if (!d.model.empty()) {
            t->modelo = QString::fromStdString(d.model);
        }
        if (t->conectado() && !t->preparado) {
            preparar(t);
        }
    }
    for (const TelefonoPtr& t : phones_.all()) {
        if (t->abierto() && !t->conectado()) {
            mirrors_.phoneLeft(t);
        }
    }
    return true;
}

bool Telefonos::atender(const contract::SessionEvent& e) {
    const TelefonoPtr t = buscar(QString::fromStdString(e.serial));
    if (t) {
        mirrors_.sessionChanged(t, e);
    }
    return t != nullptr;
}

bool Telefonos::atender(const contract::SettingsRequestEvent&) {
    if (alAbrirAjustes) {
        alAbrirAjustes();
    }
    return false;
}

bool Telefonos::atender(const contract::ReadoutEvent& e) {
    const TelefonoPtr t = buscar(QString::fromStdString(e.serial));
    if (!t) {
        return false;
    }
    std::optional<double>& lectura =
        e.readout == contract::Readout::frameRate ? t->fps : t->latencia;
    const auto antes = mostrada(lectura);
    lectura = e.value;
    return mostrada(lectura) != antes;
}

bool Telefonos::atender(const contract::RecordingEvent& e) {
    const TelefonoPtr t = buscar(QString::fromStdString(e.serial));
    if (t) {
        mirrors_.recordingChanged(t, e);
    }
    return t != nullptr;
}

bool Telefonos::atender(const contract::ClipboardEvent& e) {
    if (!ajustes_.historial) {
        return false;
    }
    const TelefonoPtr t = buscar(QString::fromStdString(e.serial));
    return history_.add({QString::fromStdString(e.text), e.origin == contract::ClipboardOrigin::pc,
                         t ? t->titulo() : QString(), QDateTime::currentDateTime()});
}

bool Telefonos::atender(const contract::TouchesEvent& e) {
    if (ajustes_.toques == e.shown) {
        return false;
    }
    ajustes_.toques = e.shown;
    guardar();
    return true;
}

bool Telefonos::atender(const contract::ShowAppEvent&) {
    if (alMostrarApp) {
        alMostrarApp();
    }
    return false;
}

void Telefonos::tic() {
    for (const TelefonoPtr& t : phones_.all()) {
        if (t->conectado()) {
            info(t);
        }
    }
    wifi_.reconnect();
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
        co_await mirrors_.connectedAndRead(t);
        if (!yo) {
            co_return;
        }
    }
    co_await wifi_.refreshAddress(t);
}

QCoro::Task<> Telefonos::info(TelefonoPtr t) {
    QPointer<Telefonos> yo(this);
    const QStringList args{"-s", t->serial, "shell", kScriptInfo};
    const QString salida = co_await Adb::correr(args);
    if (!yo) {
        co_return;
    }
    const Telefono antes = *t;
    if (!leerInfo(*t, salida)) {
        // A phone whose size was never read is prepared again at the next list.
        t->preparado = t->ancho > 0;
    } else if (!(*t == antes)) {
        avisar();
    }
}

void Telefonos::elegir(const Telefono& t) {
    elegido_ = t.serial;
    avisar();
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
    for (const TelefonoPtr& t : phones_.all()) {
        if (t->abierto()) {
            core_.opciones(t->serial, ajustes_.vivas());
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
    for (const TelefonoPtr& t : phones_.all()) {
        mirrors_.reopenWithNewSettings(t);
    }
    avisar();
}

QCoro::Task<> Telefonos::aplicarComunes() {
    QPointer<Telefonos> yo(this);
    const auto carpeta = co_await core_.ajustes(ajustes_.carpeta, ajustes_.mkv, ajustes_.atajos);
    // On a failure the native side keeps its previous settings.
    if (carpeta && yo) {
        carpetaGrabaciones_ = *carpeta;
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
    if (!co_await core_.bandeja(activo, true)) {
        // The tray keeps its state; the setting is stored for the next start.
    }
}

void Telefonos::cambiarHistorial(bool activo) {
    ajustes_.historial = activo;
    guardar();
    if (!activo) {
        history_.clear();
    }
    avisar();
}

void Telefonos::cambiarBuscarVersion(bool activo) {
    ajustes_.buscarVersion = activo;
    guardar();
    avisar();
}

void Telefonos::borrarHistorial() {
    history_.clear();
    avisar();
}

}  // namespace zelvo::app
