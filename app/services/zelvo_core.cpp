#include "app/services/zelvo_core.h"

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

// A required answer; anything else is a failure raised to the caller.
template <typename T>
T requerir(std::optional<T> respuesta, const char* metodo) {
    if (!respuesta) {
        throw engine::ChannelError("respuesta", std::string("Respuesta inválida de ") + metodo);
    }
    return std::move(*respuesta);
}

QCoro::Task<> ignorar(QCoro::Task<EncodableValue> llamada) {
    try {
        co_await llamada;
    } catch (const std::exception&) {
        // Not awaited by design: the outcome shows up through events.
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

QCoro::Task<EncodableValue> ZelvoCore::llamar(const char* metodo, EncodableValue args) {
    co_return co_await metodos_->invoke(metodo, std::move(args));
}

void ZelvoCore::sinEsperar(const char* metodo, EncodableValue args) {
    ignorar(llamar(metodo, std::move(args)));
}

QCoro::Task<> ZelvoCore::abrir(contract::OpenMirrorRequest peticion) {
    co_await llamar(metodo::kOpen, peticion.toValue());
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

QCoro::Task<> ZelvoCore::bandeja(bool activo, bool registrar) {
    co_await llamar(metodo::kTray, contract::TrayRequest{activo, registrar}.toValue());
}

QCoro::Task<QString> ZelvoCore::ajustes(QString carpeta, bool mkv, QList<int> atajos) {
    const contract::CommonSettingsRequest peticion{
        texto(carpeta), mkv, {atajos.begin(), atajos.end()}};
    const EncodableValue r = co_await llamar(metodo::kCommonSettings, peticion.toValue());
    co_return QString::fromStdString(requerir(contract::textAnswer(r), metodo::kCommonSettings));
}

QCoro::Task<QString> ZelvoCore::carpetaVideos() {
    const EncodableValue r = co_await llamar(metodo::kFolders, EncodableMap{});
    co_return QString::fromStdString(contract::UserFolders::fromValue(r).videos);
}

QCoro::Task<QString> ZelvoCore::carpetaDescargas() {
    const EncodableValue r = co_await llamar(metodo::kFolders, EncodableMap{});
    co_return QString::fromStdString(contract::UserFolders::fromValue(r).downloads);
}

QCoro::Task<QString> ZelvoCore::elegirCarpeta() {
    const EncodableValue r = co_await llamar(metodo::kPickFolder, EncodableMap{});
    co_return QString::fromStdString(requerir(contract::textAnswer(r), metodo::kPickFolder));
}

QCoro::Task<QStringList> ZelvoCore::elegirApk() {
    const EncodableValue r = co_await llamar(metodo::kPickApks, EncodableMap{});
    QStringList rutas;
    for (const std::string& ruta : requerir(contract::pathListAnswer(r), metodo::kPickApks)) {
        rutas << QString::fromStdString(ruta);
    }
    co_return rutas;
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
