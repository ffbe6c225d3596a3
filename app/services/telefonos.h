#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/services/ajustes.h"
#include "app/services/registro.h"
#include "app/services/telefono.h"
#include "app/services/zelvo_core.h"

namespace zelvo::app {

using TelefonoPtr = std::shared_ptr<Telefono>;

// The options `opciones` may change; the unset ones keep their setting.
struct CambioOpciones {
    std::optional<bool> control;
    std::optional<bool> apagar;
    std::optional<bool> copiar;
    std::optional<bool> toques;
    std::optional<bool> audio;
    std::optional<bool> encima;
};

// The UI's single service: the phones adb sees, their mirrors and sessions,
// the settings that drive them and the clipboard history. Every change ends
// with `changed()`; the screens rebuild on it.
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
    ZelvoCore& core() { return core_; }

    const std::vector<TelefonoPtr>& telefonos() const { return telefonos_; }
    std::vector<TelefonoPtr> visibles() const;
    std::vector<TelefonoPtr> conectados() const;
    TelefonoPtr actual() const;
    TelefonoPtr buscar(const QString& serial) const;
    std::vector<TelefonoPtr> gemelos(const Telefono& t) const;
    std::optional<Calidad> calidad() const { return ajustes_.calidad(); }
    const QList<Copia>& copias() const { return copias_; }
    // The recordings folder in effect, as the native side answered it.
    const QString& carpetaGrabaciones() const { return carpetaGrabaciones_; }

    void elegir(const Telefono& t);
    QCoro::Task<> abrir(TelefonoPtr t);
    QCoro::Task<> grabar(TelefonoPtr t);
    QCoro::Task<> capturar(TelefonoPtr t);
    // A message for the user, or nothing when the phone now also answers over Wi-Fi.
    QCoro::Task<std::optional<QString>> activarWifi(TelefonoPtr t);
    QCoro::Task<> desactivarWifi(QString clave);
    QCoro::Task<> buscarDeNuevo();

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

    static constexpr int kTraspasoMs = 3000;
    static constexpr int kRelojMs = 30000;
    // How often connected phones are read again and remembered Wi-Fi phones
    // looked for (kRelojMs unless a test wants it sooner).
    void cambiarReloj(std::chrono::milliseconds cada) { reloj_.start(cada); }

  signals:
    void changed();

  private:
    void evento(const engine::EncodableValue& valor);
    void atender(const contract::DeviceListEvent& e);
    void atender(const contract::SessionEvent& e);
    void atender(const contract::SettingsRequestEvent& e);
    void atender(const contract::ReadoutEvent& e);
    void atender(const contract::ClipboardEvent& e);
    void atender(const contract::RecordingEvent& e);
    void atender(const contract::TouchesEvent& e);
    void atender(const contract::ShowAppEvent& e);
    // Screenshots and drops belong to services not built yet.
    void atender(const contract::ScreenshotEvent&) {}
    void atender(const contract::DropEvent&) {}
    void tic();

    QCoro::Task<> preparar(TelefonoPtr t);
    QCoro::Task<> info(TelefonoPtr t);
    QCoro::Task<QString> correr(QStringList args);
    QCoro::Task<bool> conectar(QString ip);
    QCoro::Task<QString> ip(TelefonoPtr t);
    QCoro::Task<> actualizarIp(TelefonoPtr t);
    QCoro::Task<> buscarWifi();
    QCoro::Task<> aplicarComunes();
    void pasarAlOtro(const TelefonoPtr& t);
    void reabrirVentana(const TelefonoPtr& t);

    int orden(const Telefono& t) const;
    bool mejor(const Telefono& a, const Telefono& b) const;
    contract::LiveOptions vivas() const;
    void guardar();
    void avisar() { emit changed(); }

    Ajustes& ajustes_;
    ZelvoCore& core_;
    RegistroEventos registro_;
    std::vector<TelefonoPtr> telefonos_;
    QList<Copia> copias_;
    std::optional<QString> elegido_;
    QTimer reloj_;
    QSet<QString> vistos_;
    QSet<QString> porReabrir_;
    QSet<QString> reabrirTrasGrabar_;
    QMap<QString, TelefonoPtr> traspasos_;
    bool buscandoWifi_ = false;
    QString carpetaGrabaciones_;
};

}  // namespace zelvo::app
