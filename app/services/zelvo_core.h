#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

#include "engine/binary_messenger.h"
#include "engine/encodable_value.h"

namespace zelvo::engine {
class MethodChannel;
class EventChannel;
}  // namespace zelvo::engine

namespace zelvo::app {

// The options a running session adopts at once ("opciones").
struct OpcionesVivas {
    bool control = true;
    bool apagar = false;
    bool portapapeles = true;
    bool toques = true;
    bool audio = true;
    bool encima = true;
};

// The mirror options of "abrir": the live ones and those fixed at the start.
struct OpcionesAbrir {
    QString serial;
    int maxSize = 0;
    int fps = 60;
    int bitrate = 8000000;
    bool h265 = false;
    bool despierto = true;
    OpcionesVivas vivas;
    QString titulo;
};

// The UI side of the bridge to the native core: one call on
// "zelvo_core/metodos" per operation, and the events of "zelvo_core/eventos"
// as the signal `evento`. Awaited calls throw engine::ChannelError; calls that
// are not awaited drop their errors. Must go before the messenger's hub.
class ZelvoCore : public QObject {
    Q_OBJECT
  public:
    explicit ZelvoCore(engine::BinaryMessenger& messenger, QObject* parent = nullptr);
    ~ZelvoCore() override;

    // {"serial": "emulator-5554", "maxSize": 2400, "fps": 60, ..., "titulo": "Pixel 7"}
    QCoro::Task<> abrir(OpcionesAbrir opciones);
    // {"serial": "emulator-5554"}
    void cerrar(const QString& serial);
    // {"serial": "emulator-5554", "activo": true}
    void grabar(const QString& serial, bool activo);
    void capturar(const QString& serial);
    // {"serial": "emulator-5554", "texto": "El cambio se aplica al terminar la grabación"}
    void aviso(const QString& serial, const QString& texto);
    // {"serial": "emulator-5554", "control": true, "apagar": false, ...}
    void opciones(const QString& serial, const OpcionesVivas& opciones);
    // {"activo": false, "registrar": false}
    QCoro::Task<> bandeja(bool activo, bool registrar);
    // {"carpeta": "", "mkv": false, "atajos": [338, 339, 328, 322, 122]} -> effective folder
    QCoro::Task<QString> ajustes(QString carpeta, bool mkv, QList<int> atajos);
    QCoro::Task<QString> carpetaVideos();
    QCoro::Task<QString> carpetaDescargas();
    QCoro::Task<QString> elegirCarpeta();
    QCoro::Task<QStringList> elegirApk();
    void salir();

    // Starts the event stream (once; later calls do nothing).
    void escuchar();

    // An event map with UTF-8 keys: strings as QString, numbers as double or
    // qint64, lists as QVariantList, maps as QVariantMap.
    static QVariantMap mapa(const engine::EncodableValue& valor);

  signals:
    void evento(const QVariantMap& evento);

  private:
    QCoro::Task<engine::EncodableValue> llamar(std::string metodo, engine::EncodableMap args);
    void sinEsperar(std::string metodo, engine::EncodableMap args);

    std::unique_ptr<engine::MethodChannel> metodos_;
    std::unique_ptr<engine::EventChannel> eventos_;
    bool escuchando_ = false;
};

}  // namespace zelvo::app
