#include "tests/app/fake_core.h"

#include <QMetaObject>
#include <QObject>

#include "app/services/zelvo_core.h"
#include "core/adb/device_tracker.h"

namespace zelvo::app::test {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

EncodableValue codificar(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Bool:
            return EncodableValue(v.toBool());
        case QMetaType::Int:
            return EncodableValue(int32_t{v.toInt()});
        case QMetaType::LongLong:
            return EncodableValue(int64_t{v.toLongLong()});
        case QMetaType::Double:
            return EncodableValue(v.toDouble());
        case QMetaType::QString:
            return EncodableValue(v.toString().toStdString());
        case QMetaType::QVariantList: {
            EncodableList lista;
            for (const QVariant& e : v.toList()) {
                lista.push_back(codificar(e));
            }
            return EncodableValue(lista);
        }
        case QMetaType::QVariantMap: {
            EncodableMap mapa;
            const QVariantMap m = v.toMap();
            for (auto it = m.begin(); it != m.end(); ++it) {
                mapa[EncodableValue(it.key().toStdString())] = codificar(it.value());
            }
            return EncodableValue(mapa);
        }
        default:
            return {};
    }
}

FakeCore::FakeCore(engine::BinaryMessenger& nativo)
    : metodos_(nativo, "zelvo_core/metodos"),
      eventos_(nativo, "zelvo_core/eventos"),
      contexto_(std::make_unique<QObject>()) {
    metodos_.setMethodCallHandler(
        [this](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
            atender(call, std::move(result));
        });
    eventos_.setStreamHandler(
        {[this](const EncodableValue&,
                std::unique_ptr<engine::EventSink> sink) -> std::optional<engine::MethodError> {
             sink_ = std::move(sink);
             enviar({{"tipo", "dispositivos"}, {"lista", ultimaLista_}});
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

void FakeCore::enviar(const QVariantMap& evento) {
    if (sink_) {
        sink_->success(codificar(evento));
    }
}

void FakeCore::sesion(const QString& serial, const QString& estado, const QString& detalle) {
    if (estado == "cerrado") {
        abiertas_.removeAll(serial);
    }
    enviar({{"tipo", "sesion"}, {"serial", serial}, {"estado", estado}, {"detalle", detalle}});
}

void FakeCore::dispositivos(const QList<QStringList>& lista) {
    QVariantList entradas;
    for (const QStringList& d : lista) {
        entradas << QVariantMap{
            {"serial", d.value(0)}, {"estado", d.value(1)}, {"modelo", d.value(2)}};
    }
    ultimaLista_ = entradas;
    enviar({{"tipo", "dispositivos"}, {"lista", entradas}});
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
    const QString metodo = QString::fromStdString(call.method);
    const QVariantMap args = ZelvoCore::mapa(call.arguments);
    llamadas_.push_back({metodo, args});
    const QString serial = args.value("serial").toString();
    if (metodo == "ajustes") {
        result->success(EncodableValue(carpetaEfectiva.toStdString()));
    } else if (metodo == "abrir") {
        bool listo = false;
        for (const QVariant& v : ultimaLista_) {
            listo = listo ||
                    (v.toMap().value("serial") == serial && v.toMap().value("estado") == "device");
        }
        if (abiertas_.contains(serial)) {
            result->success();
        } else if (!listo) {
            result->error("no_listo", "El teléfono no está listo");
        } else {
            result->success();
            if (sesionesAutomaticas) {
                abiertas_ << serial;
                sesion(serial, "conectando");
                sesion(serial, "conectado", "Pixel Sim");
            }
        }
    } else if (metodo == "cerrar") {
        result->success();
        if (abiertas_.contains(serial)) {
            sesion(serial, "cerrado");
        }
    } else if (metodo == "carpetas") {
        EncodableMap m{{EncodableValue("videos"), EncodableValue("/tmp/videos")},
                       {EncodableValue("imagenes"), EncodableValue("/tmp/imagenes")},
                       {EncodableValue("descargas"), EncodableValue("/tmp/descargas")}};
        result->success(EncodableValue(m));
    } else {
        result->success();
    }
}

}  // namespace zelvo::app::test
