#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/services/ajustes.h"
#include "app/services/clipboard_history.h"
#include "app/services/event_intake.h"
#include "app/services/mirror_lifecycle.h"
#include "app/services/phone_registry.h"
#include "app/services/telefono.h"
#include "app/services/wifi_phones.h"
#include "app/services/zelvo_core.h"

namespace zelvo::app {

// The options `opciones` may change; the unset ones keep their setting.
struct CambioOpciones {
    std::optional<bool> control;
    std::optional<bool> apagar;
    std::optional<bool> copiar;
    std::optional<bool> toques;
    std::optional<bool> audio;
    std::optional<bool> encima;
};

// The phones service the screens watch: the phones adb sees and the settings
// that drive them. Its parts live in their own units: the event intake, each
// mirror's lifecycle, the Wi-Fi phones and the clipboard history; this
// façade routes the core's events to them and emits `changed()` only when
// something a screen shows changed (a frame rate the screens round to the
// same whole number does not rebuild them).
//
// Flows started without waiting hold the phone record (shared) and check that
// the service still exists after each wait, so results that arrive late are
// dropped.
class Telefonos : public QObject {
    Q_OBJECT
  public:
    Telefonos(Ajustes& ajustes, ZelvoCore& core, QObject* parent = nullptr);
    ~Telefonos() override;

    // Pushes the common settings and the tray state, then starts a Wi-Fi
    // reconnection pass without waiting.
    QCoro::Task<> empezar();

    Ajustes& ajustes() { return ajustes_; }
    const Ajustes& ajustes() const { return ajustes_; }

    const std::vector<TelefonoPtr>& telefonos() const { return phones_.all(); }
    std::vector<TelefonoPtr> visibles() const;
    std::vector<TelefonoPtr> conectados() const;
    TelefonoPtr actual() const;
    TelefonoPtr buscar(const QString& serial) const { return phones_.find(serial); }
    std::optional<Calidad> calidad() const { return ajustes_.calidad(); }
    const QList<Copia>& copias() const { return history_.entries(); }
    // The recordings folder in effect, as the native side answered it.
    const QString& carpetaGrabaciones() const { return carpetaGrabaciones_; }

    void elegir(const Telefono& t);
    QCoro::Task<> abrir(TelefonoPtr t) { return mirrors_.open(std::move(t)); }
    QCoro::Task<> grabar(TelefonoPtr t) { return mirrors_.record(std::move(t)); }
    QCoro::Task<> capturar(TelefonoPtr t) { return mirrors_.screenshot(std::move(t)); }
    // A message for the user, or nothing when the phone now also answers over Wi-Fi.
    QCoro::Task<std::optional<QString>> activarWifi(TelefonoPtr t) {
        return wifi_.enable(std::move(t));
    }
    QCoro::Task<> desactivarWifi(QString clave) { return wifi_.forget(std::move(clave)); }
    QCoro::Task<> buscarDeNuevo() { return wifi_.reconnectOffline(); }

    void opciones(const CambioOpciones& cambio);
    void cambiarCalidad(Calidad calidad);
    void cambiarVideo(const std::function<void(Ajustes&)>& cambio);
    QCoro::Task<> cambiarComunes(std::function<void(Ajustes&)> cambio);
    QCoro::Task<> cambiarInicio(bool activo);
    void cambiarHistorial(bool activo);
    void cambiarBuscarVersion(bool activo);
    void borrarHistorial();

    // Set by the app shell: show the settings section; show and focus the window.
    std::function<void()> alAbrirAjustes;
    std::function<void()> alMostrarApp;

    static constexpr int kRelojMs = 30000;
    // How often connected phones are read again and remembered Wi-Fi phones
    // looked for (kRelojMs unless a test wants it sooner).
    void cambiarReloj(std::chrono::milliseconds cada) { reloj_.start(cada); }

  signals:
    void changed();

  private:
    // Each returns whether a screen shows what changed.
    bool atender(const contract::DeviceListEvent& e);
    bool atender(const contract::SessionEvent& e);
    bool atender(const contract::SettingsRequestEvent& e);
    bool atender(const contract::ReadoutEvent& e);
    bool atender(const contract::ClipboardEvent& e);
    bool atender(const contract::RecordingEvent& e);
    bool atender(const contract::TouchesEvent& e);
    bool atender(const contract::ShowAppEvent& e);
    // Screenshots and drops belong to services not built yet.
    bool atender(const contract::ScreenshotEvent&) { return false; }
    bool atender(const contract::DropEvent&) { return false; }
    void tic();

    QCoro::Task<> preparar(TelefonoPtr t);
    QCoro::Task<> info(TelefonoPtr t);
    QCoro::Task<> aplicarComunes();

    int orden(const Telefono& t) const;
    bool mejor(const Telefono& a, const Telefono& b) const;
    void guardar();
    void avisar() { emit changed(); }

    Ajustes& ajustes_;
    ZelvoCore& core_;
    PhoneRegistry phones_;
    ClipboardHistory history_;
    MirrorLifecycle mirrors_;
    WifiPhones wifi_;
    std::optional<QString> elegido_;
    QTimer reloj_;
    QString carpetaGrabaciones_;
    EventIntake intake_;  // last: events arrive once every part is in place
};

}  // namespace zelvo::app
