#include "tests/app/fake_core.h"

#include <QMetaObject>
#include <QObject>

#include "app/services/zelvo_core.h"
#include "contract/call_failure.h"
#include "contract/requests.h"
#include "contract/wire_names.h"
#include "core/adb/device_tracker.h"

namespace zelvo::app::test {

using engine::EncodableValue;
namespace metodo = contract::method;

FakeCore::FakeCore(engine::BinaryMessenger& nativo)
    : metodos_(nativo, contract::kMethodChannel),
      eventos_(nativo, contract::kEventChannel),
      contexto_(std::make_unique<QObject>()) {
    metodos_.setMethodCallHandler(
        [this](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
            atender(call, std::move(result));
        });
    eventos_.setStreamHandler(
        {[this](const EncodableValue&,
                std::unique_ptr<engine::EventSink> sink) -> std::optional<engine::MethodError> {
             sink_ = std::move(sink);
             enviar(ultimaLista_);
             return std::nullopt;
         },
         [this](const EncodableValue&) -> std::optional<engine::MethodError> {
             sink_.reset();
             return std::nullopt;
         }});
}

FakeCore::~FakeCore() {
    if (tracker_) {
        tracker_->stop();
    }
}

void FakeCore::enviar(const contract::Event& evento) {
    if (sink_) {
        sink_->success(contract::toValue(evento));
    }
}

void FakeCore::sesion(const QString& serial, contract::SessionState estado,
                      const QString& detalle) {
    if (estado == contract::SessionState::closed) {
        abiertas_.removeAll(serial);
    }
    enviar(contract::SessionEvent{serial.toStdString(), estado, detalle.toStdString()});
}

void FakeCore::dispositivos(const QList<QStringList>& lista) {
    ultimaLista_.devices.clear();
    for (const QStringList& d : lista) {
        ultimaLista_.devices.push_back(
            {d.value(0).toStdString(), d.value(1).toStdString(), d.value(2).toStdString()});
    }
    enviar(ultimaLista_);
}

void FakeCore::seguirAdb() {
    QObject* ctx = contexto_.get();
    tracker_ = std::make_unique<DeviceTracker>([this, ctx](DeviceList lista) {
        QList<QStringList> copia;
        for (const AdbDevice& d : lista) {
            copia << QStringList{QString::fromStdString(d.serial), QString::fromStdString(d.state),
                                 QString::fromStdString(d.model)};
        }
        QMetaObject::invokeMethod(
            ctx,
            [this, copia]() mutable {
                if (!soloSeriales.isEmpty()) {
                    copia.removeIf(
                        [this](const QStringList& d) { return !soloSeriales.contains(d[0]); });
                }
                dispositivos(copia);
            },
            Qt::QueuedConnection);
    });
    tracker_->start();
}

std::vector<FakeCore::Llamada> FakeCore::llamadas(const QString& metodo) const {
    std::vector<Llamada> out;
    for (const Llamada& l : llamadas_) {
        if (l.metodo == metodo) {
            out.push_back(l);
        }
    }
    return out;
}

void FakeCore::atender(const engine::MethodCall& call,
                       std::unique_ptr<engine::MethodResult> result) {
    llamadas_.push_back({QString::fromStdString(call.method), ZelvoCore::mapa(call.arguments)});
    const std::string& nombre = call.method;
    if (nombre == metodo::kCommonSettings) {
        result->success(carpetaEfectiva.toStdString());
    } else if (nombre == metodo::kOpen) {
        const std::string serial =
            contract::PhoneRequest::fromValue(call.arguments).valueOr({}).serial;
        bool listo = false;
        for (const contract::Device& d : ultimaLista_.devices) {
            listo = listo || (d.serial == serial && d.state == "device");
        }
        const QString abierta = QString::fromStdString(serial);
        if (abiertas_.contains(abierta)) {
            result->success();
        } else if (!listo) {
            const contract::WireError error =
                contract::wireError(contract::CallFailure::phoneNotReady);
            result->error(error.code, error.message);
        } else {
            result->success();
            if (sesionesAutomaticas) {
                abiertas_ << abierta;
                sesion(abierta, contract::SessionState::connecting);
                sesion(abierta, contract::SessionState::connected, "Pixel Sim");
            }
        }
    } else if (nombre == metodo::kClose) {
        result->success();
        const QString serial = QString::fromStdString(
            contract::PhoneRequest::fromValue(call.arguments).valueOr({}).serial);
        if (abiertas_.contains(serial)) {
            sesion(serial, contract::SessionState::closed);
        }
    } else if (nombre == metodo::kFolders) {
        result->success(
            contract::UserFolders{"/tmp/videos", "/tmp/imagenes", "/tmp/descargas"}.toValue());
    } else {
        result->success();
    }
}

}  // namespace zelvo::app::test
