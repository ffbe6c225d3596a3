#include "app/services/mirror_lifecycle.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>

#include "app/services/ajustes.h"
#include "app/services/zelvo_core.h"

namespace zelvo::app {

namespace {

const QString kCambioTrasGrabar = "El cambio se aplica al terminar la grabación";

}  // namespace

using contract::RecordingState;
using contract::SessionState;

MirrorLifecycle::MirrorLifecycle(PhoneRegistry& phones, ZelvoCore& core, const Ajustes& settings,
                                 std::function<void()> changed, QObject* parent)
    : QObject(parent),
      phones_(phones),
      core_(core),
      settings_(settings),
      changed_(std::move(changed)) {
}

QCoro::Task<> MirrorLifecycle::open(TelefonoPtr t) {
    QPointer<MirrorLifecycle> alive(this);
    const contract::OpenMirrorRequest request{
        .serial = t->serial.toStdString(),
        .maxSize = maxSize(settings_.ladoCorto, t->ancho, t->alto),
        .fps = settings_.fps,
        .bitrate = settings_.bitrate,
        .h265 = settings_.h265,
        .stayAwake = settings_.despierto,
        .live = settings_.vivas(),
        .title = t->titulo().toStdString(),
    };
    // Whatever stopped it, the user reads that the phone is not ready.
    if (!co_await core_.abrir(request) && alive) {
        t->detalle = failureText(AppFailure::phoneNotReady);
        changed_();
    }
}

QCoro::Task<> MirrorLifecycle::record(TelefonoPtr t) {
    if (t->grabando) {
        core_.grabar(t->serial, false);
    } else if (t->sesion == SessionState::connected) {
        core_.grabar(t->serial, true);
    } else {
        t->grabarAlConectar = true;
        co_await open(t);
    }
}

QCoro::Task<> MirrorLifecycle::screenshot(TelefonoPtr t) {
    if (t->sesion == SessionState::connected) {
        core_.capturar(t->serial);
    } else {
        t->capturarAlConectar = true;
        co_await open(t);
    }
}

QCoro::Task<> MirrorLifecycle::connectedAndRead(TelefonoPtr t) {
    const bool first = states_.try_emplace(t->identidad()).second;
    const auto twins = phones_.twins(*t);
    const bool twinOpen =
        std::any_of(twins.begin(), twins.end(), [](const TelefonoPtr& g) { return g->abierto(); });
    if (first && settings_.abrirAlConectar && !twinOpen) {
        co_await open(t);
    }
}

void MirrorLifecycle::reopenWithNewSettings(const TelefonoPtr& t) {
    if (!t->abierto()) {
        return;
    }
    State& state = states_[t->identidad()];
    if (state.step == Step::handOverWhenClosed) {
        return;  // it is closing for good: its twin takes over
    }
    state.serial = t->serial;
    if (t->grabando) {
        state.step = Step::reopenAfterRecording;
        core_.aviso(t->serial, kCambioTrasGrabar);
    } else {
        state.step = Step::reopenWhenClosed;
        core_.cerrar(t->serial);
    }
}

void MirrorLifecycle::phoneLeft(const TelefonoPtr& t) {
    QTimer::singleShot(kHandOverMs, this, [this, t] { handOver(t); });
}

void MirrorLifecycle::handOver(const TelefonoPtr& t) {
    if (!t->abierto() || t->conectado()) {
        return;
    }
    const TelefonoPtr twin = phones_.connectedTwin(*t);
    if (!twin) {
        return;
    }
    if (!twin->abierto()) {
        states_[t->identidad()] = {Step::handOverWhenClosed, t->serial};
    }
    core_.cerrar(t->serial);
}

void MirrorLifecycle::sessionChanged(const TelefonoPtr& t, const contract::SessionEvent& e) {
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
    if (e.state != SessionState::closed) {
        return;
    }
    if (takeStep(*t, Step::handOverWhenClosed)) {
        if (const TelefonoPtr twin = phones_.connectedTwin(*t)) {
            open(twin);
        }
    } else if (takeStep(*t, Step::reopenWhenClosed) && t->conectado()) {
        open(t);
    }
}

void MirrorLifecycle::recordingChanged(const TelefonoPtr& t, const contract::RecordingEvent& e) {
    // "archivo" reloads the recordings library, which lives in its own service.
    if (e.state == RecordingState::preparing) {
        t->grabando = true;
        t->avisoGrabacion.clear();
    } else if (e.state == RecordingState::recordingWithoutAudio) {
        t->avisoGrabacion = "Se está grabando sin sonido: el teléfono no entregó el audio.";
    } else if (e.state == RecordingState::failed) {
        t->avisoGrabacion = QString::fromStdString(e.detail);
    } else if (e.state == RecordingState::finished) {
        t->grabando = false;
        if (takeStep(*t, Step::reopenAfterRecording)) {
            reopenWithNewSettings(t);
        }
    }
}

std::optional<MirrorLifecycle::Step> MirrorLifecycle::step(const Telefono& t) const {
    const auto it = states_.find(t.identidad());
    return it != states_.end() ? std::optional(it->second.step) : std::nullopt;
}

bool MirrorLifecycle::takeStep(const Telefono& t, Step wanted) {
    const auto it = states_.find(t.identidad());
    if (it == states_.end() || it->second.step != wanted || it->second.serial != t.serial) {
        return false;
    }
    it->second.step = Step::seen;
    return true;
}

}  // namespace zelvo::app
