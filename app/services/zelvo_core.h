#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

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
// contract::eventFromValue). Awaited calls throw engine::ChannelError; calls
// that are not awaited drop their errors. Must go before the messenger's hub.
class ZelvoCore : public QObject {
    Q_OBJECT
  public:
    explicit ZelvoCore(engine::BinaryMessenger& messenger, QObject* parent = nullptr);
    ~ZelvoCore() override;

    QCoro::Task<> abrir(contract::OpenMirrorRequest peticion);
    void cerrar(const QString& serial);
    void grabar(const QString& serial, bool activo);
    void capturar(const QString& serial);
    void aviso(const QString& serial, const QString& texto);
    void opciones(const QString& serial, const contract::LiveOptions& opciones);
    QCoro::Task<> bandeja(bool activo, bool registrar);
    // The recordings folder in effect.
    QCoro::Task<QString> ajustes(QString carpeta, bool mkv, QList<int> atajos);
    QCoro::Task<QString> carpetaVideos();
    QCoro::Task<QString> carpetaDescargas();
    QCoro::Task<QString> elegirCarpeta();
    QCoro::Task<QStringList> elegirApk();
    void salir();

    // Starts the event stream (once; later calls do nothing).
    void escuchar();

    // A map with UTF-8 keys: strings as QString, numbers as double or
    // qint64, lists as QVariantList, maps as QVariantMap (for the event log).
    static QVariantMap mapa(const engine::EncodableValue& valor);

  signals:
    void evento(const zelvo::engine::EncodableValue& evento);

  private:
    QCoro::Task<engine::EncodableValue> llamar(const char* metodo, engine::EncodableValue args);
    void sinEsperar(const char* metodo, engine::EncodableValue args);

    std::unique_ptr<engine::MethodChannel> metodos_;
    std::unique_ptr<engine::EventChannel> eventos_;
    bool escuchando_ = false;
};

}  // namespace zelvo::app
