#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "app/services/app_failure.h"
#include "contract/requests.h"
#include "engine/binary_messenger.h"
#include "engine/encodable_value.h"

namespace zelvo::engine {
class MethodChannel;
class EventChannel;
}  // namespace zelvo::engine

namespace zelvo::app {

// The UI side of the bridge to the native core: one call on the method
// channel per operation, each with the channel contract's typed arguments
// (contract/requests.h shows every method with an example), and the events
// of the event channel as the signal `evento` (read with
// contract::eventFromValue). Awaited calls give their failure as a value;
// calls that are not awaited log theirs. Must go before the messenger's hub.
class ZelvoCore : public QObject {
    Q_OBJECT
  public:
    explicit ZelvoCore(engine::BinaryMessenger& messenger, QObject* parent = nullptr);
    ~ZelvoCore() override;

    QCoro::Task<AppResult<void>> abrir(contract::OpenMirrorRequest peticion);
    void cerrar(const QString& serial);
    void grabar(const QString& serial, bool activo);
    void capturar(const QString& serial);
    void aviso(const QString& serial, const QString& texto);
    void opciones(const QString& serial, const contract::LiveOptions& opciones);
    QCoro::Task<AppResult<void>> bandeja(bool activo, bool registrar);
    // The recordings folder in effect.
    QCoro::Task<AppResult<QString>> ajustes(QString carpeta, bool mkv, QList<int> atajos);
    QCoro::Task<AppResult<QString>> carpetaVideos();
    QCoro::Task<AppResult<QString>> carpetaDescargas();
    QCoro::Task<AppResult<QString>> elegirCarpeta();
    QCoro::Task<AppResult<QStringList>> elegirApk();
    void salir();

    // Starts the event stream (once; later calls do nothing).
    void escuchar();

    // A map with UTF-8 keys: strings as QString, numbers as double or
    // qint64, lists as QVariantList, maps as QVariantMap (for the event log).
    static QVariantMap mapa(const engine::EncodableValue& valor);

    // The answer of a call, or why there is none. (A Result holding an
    // EncodableValue trips g++ 12's maybe-uninitialized check.)
    struct Respuesta {
        engine::EncodableValue valor;
        std::optional<AppFailure> fallo;
    };

  signals:
    void evento(const zelvo::engine::EncodableValue& evento);

  private:
    QCoro::Task<Respuesta> llamar(const char* metodo, engine::EncodableValue args);
    void sinEsperar(const char* metodo, engine::EncodableValue args);

    std::unique_ptr<engine::MethodChannel> metodos_;
    std::unique_ptr<engine::EventChannel> eventos_;
    bool escuchando_ = false;
};

}  // namespace zelvo::app
