#include "app/services/zelvo_core.h"

#include "engine/event_channel.h"
#include "engine/method_channel.h"

namespace zelvo::app {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

namespace {

EncodableValue texto(const QString& s) {
    return EncodableValue(s.toStdString());
}

EncodableMap conSerial(const QString& serial) {
    return {{EncodableValue("serial"), texto(serial)}};
}

// The live options as "abrir" and "opciones" both send them.
void ponerVivas(EncodableMap& args, const OpcionesVivas& o) {
    args[EncodableValue("control")] = EncodableValue(o.control);
    args[EncodableValue("apagar")] = EncodableValue(o.apagar);
    args[EncodableValue("portapapeles")] = EncodableValue(o.portapapeles);
    args[EncodableValue("toques")] = EncodableValue(o.toques);
    args[EncodableValue("audio")] = EncodableValue(o.audio);
    args[EncodableValue("encima")] = EncodableValue(o.encima);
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

// A required string answer; anything else is a failure raised to the caller.
QString requerirTexto(const EncodableValue& v, const char* metodo) {
    const auto* s = v.getIf<std::string>();
    if (!s) {
        throw engine::ChannelError("respuesta", std::string("Respuesta inválida de ") + metodo);
    }
    return QString::fromStdString(*s);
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
      metodos_(std::make_unique<engine::MethodChannel>(messenger, "zelvo_core/metodos")),
      eventos_(std::make_unique<engine::EventChannel>(messenger, "zelvo_core/eventos")) {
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

QCoro::Task<EncodableValue> ZelvoCore::llamar(std::string metodo, EncodableMap args) {
    co_return co_await metodos_->invoke(std::move(metodo), EncodableValue(std::move(args)));
}

void ZelvoCore::sinEsperar(std::string metodo, EncodableMap args) {
    ignorar(llamar(std::move(metodo), std::move(args)));
}

QCoro::Task<> ZelvoCore::abrir(OpcionesAbrir o) {
    EncodableMap args = conSerial(o.serial);
    args[EncodableValue("maxSize")] = EncodableValue(int32_t{o.maxSize});
    args[EncodableValue("fps")] = EncodableValue(int32_t{o.fps});
    args[EncodableValue("bitrate")] = EncodableValue(int32_t{o.bitrate});
    args[EncodableValue("h265")] = EncodableValue(o.h265);
    args[EncodableValue("despierto")] = EncodableValue(o.despierto);
    args[EncodableValue("titulo")] = texto(o.titulo);
    ponerVivas(args, o.vivas);
    co_await llamar("abrir", std::move(args));
}

void ZelvoCore::cerrar(const QString& serial) {
    sinEsperar("cerrar", conSerial(serial));
}

void ZelvoCore::grabar(const QString& serial, bool activo) {
    EncodableMap args = conSerial(serial);
    args[EncodableValue("activo")] = EncodableValue(activo);
    sinEsperar("grabar", std::move(args));
}

void ZelvoCore::capturar(const QString& serial) {
    sinEsperar("capturar", conSerial(serial));
}

void ZelvoCore::aviso(const QString& serial, const QString& mensaje) {
    EncodableMap args = conSerial(serial);
    args[EncodableValue("texto")] = texto(mensaje);
    sinEsperar("aviso", std::move(args));
}

void ZelvoCore::opciones(const QString& serial, const OpcionesVivas& o) {
    EncodableMap args = conSerial(serial);
    ponerVivas(args, o);
    sinEsperar("opciones", std::move(args));
}

QCoro::Task<> ZelvoCore::bandeja(bool activo, bool registrar) {
    EncodableMap args{{EncodableValue("activo"), EncodableValue(activo)},
                      {EncodableValue("registrar"), EncodableValue(registrar)}};
    co_await llamar("bandeja", std::move(args));
}

QCoro::Task<QString> ZelvoCore::ajustes(QString carpeta, bool mkv, QList<int> atajos) {
    EncodableList codigos;
    for (int c : atajos) {
        codigos.emplace_back(int32_t{c});
    }
    EncodableMap args{{EncodableValue("carpeta"), texto(carpeta)},
                      {EncodableValue("mkv"), EncodableValue(mkv)},
                      {EncodableValue("atajos"), EncodableValue(std::move(codigos))}};
    const EncodableValue r = co_await llamar("ajustes", std::move(args));
    co_return requerirTexto(r, "ajustes");
}

QCoro::Task<QString> ZelvoCore::carpetaVideos() {
    const EncodableValue r = co_await llamar("carpetas", {});
    co_return mapa(r).value("videos").toString();
}

QCoro::Task<QString> ZelvoCore::carpetaDescargas() {
    const EncodableValue r = co_await llamar("carpetas", {});
    co_return mapa(r).value("descargas").toString();
}

QCoro::Task<QString> ZelvoCore::elegirCarpeta() {
    const EncodableValue r = co_await llamar("elegirCarpeta", {});
    co_return requerirTexto(r, "elegirCarpeta");
}

QCoro::Task<QStringList> ZelvoCore::elegirApk() {
    const EncodableValue r = co_await llamar("elegirApk", {});
    const auto* lista = r.getIf<EncodableList>();
    if (!lista) {
        throw engine::ChannelError("respuesta", "Respuesta inválida de elegirApk");
    }
    QStringList rutas;
    for (const EncodableValue& v : *lista) {
        if (const auto* s = v.getIf<std::string>()) {
            rutas << QString::fromStdString(*s);
        }
    }
    co_return rutas;
}

void ZelvoCore::salir() {
    sinEsperar("salir", {});
}

void ZelvoCore::escuchar() {
    if (escuchando_) {
        return;
    }
    escuchando_ = true;
    eventos_->listen([this](const EncodableValue& e) { emit evento(mapa(e)); });
}

}  // namespace zelvo::app
