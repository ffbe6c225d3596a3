#include "app/services/zelvo_core.h"

#include "contract/call_failure.h"
#include "contract/wire_names.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"

namespace zelvo::app {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
namespace metodo = contract::method;

namespace {

std::string texto(const QString& s) {
    return s.toStdString();
}

QVariant variante(const EncodableValue& v) {
    if (const auto* b = v.getIf<bool>()) {
        return *b;
    }
    if (const auto* i = v.getIf<int32_t>()) {
        return *i;
    }
    if (const auto* l = v.getIf<int64_t>()) {
        return static_cast<qint64>(*l);
    }
    if (const auto* d = v.getIf<double>()) {
        return *d;
    }
    if (const auto* s = v.getIf<std::string>()) {
        return QString::fromStdString(*s);
    }
    if (const auto* bytes = v.getIf<std::vector<uint8_t>>()) {
        return QByteArray(reinterpret_cast<const char*>(bytes->data()),
                          static_cast<qsizetype>(bytes->size()));
    }
    if (const auto* lista = v.getIf<EncodableList>()) {
        QVariantList out;
        for (const EncodableValue& e : *lista) {
            out << variante(e);
        }
        return out;
    }
    if (v.getIf<EncodableMap>()) {
        return ZelvoCore::mapa(v);
    }
    return {};
}

// A failed call as the app knows it, logged with its channel code.
AppFailure fallo(const char* metodo, const engine::ChannelError& error) {
    qCInfo(appLog) << metodo << "failed:" << error.code().c_str() << error.message().c_str();
    return contract::callFailureOf(error.code(), error.message()) ==
                   contract::CallFailure::phoneNotReady
               ? AppFailure::phoneNotReady
               : AppFailure::callFailed;
}

// The answer read by `leer`, or invalidAnswer when it is not of the expected type.
template <typename Leer>
auto leerRespuesta(const ZelvoCore::Respuesta& respuesta, Leer leer)
    -> AppResult<typename decltype(leer(EncodableValue()))::value_type> {
    if (respuesta.fallo) {
        return failure(*respuesta.fallo);
    }
    auto leido = leer(respuesta.valor);
    if (!leido) {
        return failure(AppFailure::invalidAnswer);
    }
    return std::move(*leido);
}

QCoro::Task<> ignorar(const char* metodo, QCoro::Task<ZelvoCore::Respuesta> llamada) {
    if ((co_await std::move(llamada)).fallo) {
        // Not awaited by design: the outcome shows up through events.
        qCWarning(appLog) << metodo << "was not carried out";
    }
}

}  // namespace

ZelvoCore::ZelvoCore(engine::BinaryMessenger& messenger, QObject* parent)
    : QObject(parent),
      metodos_(std::make_unique<engine::MethodChannel>(messenger, contract::kMethodChannel)),
      eventos_(std::make_unique<engine::EventChannel>(messenger, contract::kEventChannel)) {
}

ZelvoCore::~ZelvoCore() {
    if (escuchando_) {
        eventos_->cancel();
    }
}

QVariantMap ZelvoCore::mapa(const EncodableValue& valor) {
    QVariantMap out;
    if (const auto* m = valor.getIf<EncodableMap>()) {
        for (const auto& [clave, v] : *m) {
            if (const auto* s = clave.getIf<std::string>()) {
                out.insert(QString::fromStdString(*s), variante(v));
            }
        }
    }
    return out;
}

QCoro::Task<ZelvoCore::Respuesta> ZelvoCore::llamar(const char* metodo, EncodableValue args) {
    try {
        // Awaited on its own line: g++ 12 mishandles a co_await inside a braced list.
        EncodableValue valor = co_await metodos_->invoke(metodo, std::move(args));
        co_return Respuesta{std::move(valor), std::nullopt};
    } catch (const engine::ChannelError& error) {
        co_return Respuesta{{}, fallo(metodo, error)};
    }
}

void ZelvoCore::sinEsperar(const char* metodo, EncodableValue args) {
    ignorar(metodo, llamar(metodo, std::move(args)));
}

QCoro::Task<AppResult<void>> ZelvoCore::abrir(contract::OpenMirrorRequest peticion) {
    const auto r = co_await llamar(metodo::kOpen, peticion.toValue());
    co_return r.fallo ? failure(*r.fallo) : AppResult<void>();
}

void ZelvoCore::cerrar(const QString& serial) {
    sinEsperar(metodo::kClose, contract::PhoneRequest{texto(serial)}.toValue());
}

void ZelvoCore::grabar(const QString& serial, bool activo) {
    sinEsperar(metodo::kRecord, contract::RecordRequest{texto(serial), activo}.toValue());
}

void ZelvoCore::capturar(const QString& serial) {
    sinEsperar(metodo::kScreenshot, contract::PhoneRequest{texto(serial)}.toValue());
}

void ZelvoCore::aviso(const QString& serial, const QString& mensaje) {
    sinEsperar(metodo::kNotice, contract::NoticeRequest{texto(serial), texto(mensaje)}.toValue());
}

void ZelvoCore::opciones(const QString& serial, const contract::LiveOptions& o) {
    sinEsperar(metodo::kLiveOptions, contract::LiveOptionsRequest{texto(serial), o}.toValue());
}

QCoro::Task<AppResult<void>> ZelvoCore::bandeja(bool activo, bool registrar) {
    const auto r =
        co_await llamar(metodo::kTray, contract::TrayRequest{activo, registrar}.toValue());
    co_return r.fallo ? failure(*r.fallo) : AppResult<void>();
}

QCoro::Task<AppResult<QString>> ZelvoCore::ajustes(QString carpeta, bool mkv, QList<int> atajos) {
    const contract::CommonSettingsRequest peticion{
        texto(carpeta), mkv, {atajos.begin(), atajos.end()}};
    const auto r = co_await llamar(metodo::kCommonSettings, peticion.toValue());
    co_return leerRespuesta(r, [](const EncodableValue& v) {
        const auto folder = contract::textAnswer(v);
        return folder ? std::optional(QString::fromStdString(*folder)) : std::nullopt;
    });
}

QCoro::Task<AppResult<QString>> ZelvoCore::carpetaVideos() {
    const auto r = co_await llamar(metodo::kFolders, EncodableMap{});
    co_return leerRespuesta(r, [](const EncodableValue& v) {
        return std::optional(QString::fromStdString(contract::UserFolders::fromValue(v).videos));
    });
}

QCoro::Task<AppResult<QString>> ZelvoCore::carpetaDescargas() {
    const auto r = co_await llamar(metodo::kFolders, EncodableMap{});
    co_return leerRespuesta(r, [](const EncodableValue& v) {
        return std::optional(QString::fromStdString(contract::UserFolders::fromValue(v).downloads));
    });
}

QCoro::Task<AppResult<QString>> ZelvoCore::elegirCarpeta() {
    const auto r = co_await llamar(metodo::kPickFolder, EncodableMap{});
    co_return leerRespuesta(r, [](const EncodableValue& v) {
        const auto folder = contract::textAnswer(v);
        return folder ? std::optional(QString::fromStdString(*folder)) : std::nullopt;
    });
}

QCoro::Task<AppResult<QStringList>> ZelvoCore::elegirApk() {
    const auto r = co_await llamar(metodo::kPickApks, EncodableMap{});
    co_return leerRespuesta(r, [](const EncodableValue& v) -> std::optional<QStringList> {
        const auto paths = contract::pathListAnswer(v);
        if (!paths) {
            return std::nullopt;
        }
        QStringList rutas;
        for (const std::string& ruta : *paths) {
            rutas << QString::fromStdString(ruta);
        }
        return rutas;
    });
}

void ZelvoCore::salir() {
    sinEsperar(metodo::kQuit, EncodableMap{});
}

void ZelvoCore::escuchar() {
    if (escuchando_) {
        return;
    }
    escuchando_ = true;
    eventos_->listen([this](const EncodableValue& e) { emit evento(e); });
}

}  // namespace zelvo::app
