#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

#include "contract/events.h"
#include "engine/binary_messenger.h"
#include "engine/encodable_value.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"

namespace zelvo {
class DeviceTracker;
}

namespace zelvo::app::test {

// Plays the native core on the native end of a messenger hub: answers the
// methods the UI calls, records them, and sends events. With `seguirAdb()` it
// streams the real adb server's device list as "dispositivos", and "abrir" /
// "cerrar" drive a session like the core does ("conectando", "conectado",
// "cerrado"). Names, keys and values come from the channel contract.
class FakeCore {
  public:
    struct Llamada {
        QString metodo;
        QVariantMap args;  // the wire map, for tests to check key by key
    };

    explicit FakeCore(engine::BinaryMessenger& nativo);
    ~FakeCore();

    void enviar(const contract::Event& evento);
    void sesion(const QString& serial, contract::SessionState estado, const QString& detalle = {});
    void dispositivos(const QList<QStringList>& lista);  // {serial, estado, modelo}
    void seguirAdb();

    std::vector<Llamada> llamadas(const QString& metodo) const;
    const std::vector<Llamada>& todas() const { return llamadas_; }
    void olvidar() { llamadas_.clear(); }
    bool escuchando() const { return sink_ != nullptr; }

    // Answers of the methods, changeable by tests.
    QString carpetaEfectiva = "/tmp/videos";
    bool sesionesAutomaticas = true;
    // With seguirAdb: the serials passed on (all when empty). Other simulators
    // running on this machine may sit on the emulator ports adb scans.
    QStringList soloSeriales;  // "abrir" reports "conectando" then "conectado"

  private:
    void atender(const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result);

    engine::MethodChannel metodos_;
    engine::EventChannel eventos_;
    std::unique_ptr<engine::EventSink> sink_;
    std::vector<Llamada> llamadas_;
    contract::DeviceListEvent ultimaLista_;
    QStringList abiertas_;
    std::unique_ptr<DeviceTracker> tracker_;
    std::unique_ptr<QObject> contexto_;
};

}  // namespace zelvo::app::test
