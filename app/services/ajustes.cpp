#include "app/services/ajustes.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cmath>
#include <filesystem>
#include <string_view>

#include "app/services/textos_sistema.h"

namespace zelvo::app {

namespace {

bool esEntero(const QJsonValue& v) {
    return v.isDouble() && std::isfinite(v.toDouble()) &&
           v.toDouble() == std::trunc(v.toDouble()) && std::abs(v.toDouble()) < 2147483648.0;
}

// JSON text of a string, quoted and escaped.
QByteArray cadena(const QString& s) {
    QByteArray lista = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return lista.mid(1, lista.size() - 2);
}

// An object's members in the order they are written.
using Miembros = QList<std::pair<QString, QJsonValue>>;

void escribirObjeto(QByteArray& out, const Miembros& miembros, int nivel);

// Qt indents by four; the settings file is indented by two, so nested values
// are written here.
void escribir(QByteArray& out, const QJsonValue& v, int nivel) {
    const QByteArray sangria(2 * (nivel + 1), ' ');
    const QByteArray cierre(2 * nivel, ' ');
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        Miembros miembros;
        for (auto it = o.begin(); it != o.end(); ++it) {
            miembros.append({it.key(), it.value()});
        }
        escribirObjeto(out, miembros, nivel);
    } else if (v.isArray()) {
        const QJsonArray a = v.toArray();
        if (a.isEmpty()) {
            out += "[]";
            return;
        }
        out += "[\n";
        for (qsizetype i = 0; i < a.size(); ++i) {
            out += sangria;
            escribir(out, a[i], nivel + 1);
            out += i + 1 == a.size() ? "\n" : ",\n";
        }
        out += cierre + "]";
    } else {
        QByteArray lista = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
        out += lista.mid(1, lista.size() - 2);
    }
}

void escribirObjeto(QByteArray& out, const Miembros& miembros, int nivel) {
    if (miembros.isEmpty()) {
        out += "{}";
        return;
    }
    const QByteArray sangria(2 * (nivel + 1), ' ');
    out += "{\n";
    for (qsizetype i = 0; i < miembros.size(); ++i) {
        out += sangria + cadena(miembros[i].first) + ": ";
        escribir(out, miembros[i].second, nivel + 1);
        out += i + 1 == miembros.size() ? "\n" : ",\n";
    }
    out += QByteArray(2 * nivel, ' ') + "}";
}

// The names of the members of the object under `miembro` in the top-level
// object of a JSON text, in the text's order (QJsonObject sorts its keys).
// The text is valid JSON: QJsonDocument has read it.
class OrdenDeClaves {
  public:
    explicit OrdenDeClaves(const QByteArray& texto) : texto_(texto) {}

    QStringList de(const QString& miembro) {
        QStringList claves;
        if (texto_.startsWith("\xEF\xBB\xBF")) {
            pos_ = 3;
        }
        if (!en('{')) {
            return claves;
        }
        pasar('{');
        while (en('"')) {
            const QString nombre = cadenaSiguiente();
            pasar(':');
            if (nombre == miembro && en('{')) {
                claves = nombresDelObjeto();
            } else {
                saltarValor();
            }
            if (!en(',')) {
                break;
            }
            ++pos_;
        }
        return claves;
    }

  private:
    // Whether the next character after blanks is `c`.
    bool en(char c) {
        while (pos_ < texto_.size() && kBlancos.find(texto_[pos_]) != std::string_view::npos) {
            ++pos_;
        }
        return pos_ < texto_.size() && texto_[pos_] == c;
    }

    // Past the next character after blanks, which the valid text says is `c`.
    void pasar(char c) {
        en(c);
        ++pos_;
    }

    QString cadenaSiguiente() {
        en('"');
        const qsizetype inicio = pos_++;
        while (pos_ < texto_.size() && texto_[pos_] != '"') {
            pos_ += texto_[pos_] == '\\' ? 2 : 1;
        }
        ++pos_;
        const QByteArray lista = "[" + texto_.mid(inicio, pos_ - inicio) + "]";
        return QJsonDocument::fromJson(lista).array().at(0).toString();
    }

    QStringList nombresDelObjeto() {
        QStringList nombres;
        pasar('{');
        while (en('"')) {
            nombres << cadenaSiguiente();
            pasar(':');
            saltarValor();
            if (!en(',')) {
                break;
            }
            ++pos_;
        }
        pasar('}');
        return nombres;
    }

    void saltarValor() {
        if (en('"')) {
            cadenaSiguiente();
        } else if (en('{')) {
            nombresDelObjeto();
        } else if (en('[')) {
            pasar('[');
            while (pos_ < texto_.size() && !en(']')) {
                saltarValor();
                if (en(',')) {
                    ++pos_;
                }
            }
            pasar(']');
        } else {
            while (pos_ < texto_.size() &&
                   kFinDeValor.find(texto_[pos_]) == std::string_view::npos) {
                ++pos_;
            }
        }
    }

    static constexpr std::string_view kBlancos = " \t\r\n";
    static constexpr std::string_view kFinDeValor = ",}] \t\r\n";

    const QByteArray texto_;
    qsizetype pos_ = 0;
};

void leerEntero(const QJsonObject& o, const char* clave, std::initializer_list<int> validos,
                int& destino) {
    const QJsonValue v = o.value(QLatin1String(clave));
    if (!esEntero(v)) {
        return;
    }
    const int n = static_cast<int>(v.toDouble());
    if (std::find(validos.begin(), validos.end(), n) != validos.end()) {
        destino = n;
    }
}

void leerBool(const QJsonObject& o, const char* clave, bool& destino) {
    const QJsonValue v = o.value(QLatin1String(clave));
    if (v.isBool()) {
        destino = v.toBool();
    }
}

}  // namespace

const std::array<PresetCalidad, 3>& presetsCalidad() {
    static const std::array<PresetCalidad, 3> presets{{
        {Calidad::fluido, "Fluido", "60 fps · 720p", 720, 60, 5000000},
        {Calidad::equilibrado, "Equilibrado", "60 fps · 1080p", 1080, 60, 8000000},
        {Calidad::maxima, "Máxima", "120 fps · nativa", 0, 120, 16000000},
    }};
    return presets;
}

const PresetCalidad& preset(Calidad calidad) {
    return presetsCalidad()[static_cast<size_t>(calidad)];
}

QString etiquetaAccion(Accion accion) {
    switch (accion) {
        case Accion::grabar:
            return "Grabar o detener";
        case Accion::captura:
            return "Captura de pantalla";
        case Accion::inicio:
            return "Inicio";
        case Accion::atras:
            return "Atrás";
        case Accion::completa:
            return "Pantalla completa";
    }
    return {};
}

QString textoAtajo(int codigo) {
    QStringList partes;
    if (codigo & 0x100) {
        partes << "Ctrl";
    }
    if (codigo & 0x200) {
        partes << "Shift";
    }
    const int tecla = codigo & 0xFF;
    partes << (tecla >= 112 && tecla <= 123 ? "F" + QString::number(tecla - 111)
                                            : QString(QChar(tecla)));
    return partes.join(" + ");
}

std::optional<QString> errorAtajo(int codigo, Accion accion, const QList<int>& atajos) {
    const int tecla = codigo & 0xFF;
    const bool funcion = tecla >= 112 && tecla <= 123;
    const bool letra = tecla >= 65 && tecla <= 90;
    const bool numero = tecla >= 48 && tecla <= 57;
    const bool ctrl = codigo & 0x100;
    if (!funcion && !letra && !numero) {
        return QString("Usa una letra, un número o F1 a F12.");
    }
    if (tecla == 121) {
        return textos_sistema::kF10.texto();
    }
    if (!funcion && !ctrl) {
        return QString("Las letras y números necesitan Ctrl.");
    }
    if (ctrl && (tecla == 65 || tecla == 67 || tecla == 86 || tecla == 88 || tecla == 90)) {
        return textoAtajo(codigo) + " se usa para copiar, pegar o deshacer.";
    }
    for (int i = 0; i < kAcciones && i < atajos.size(); ++i) {
        if (static_cast<Accion>(i) != accion && atajos[i] == codigo) {
            return "Ya se usa para «" + etiquetaAccion(static_cast<Accion>(i)) + "».";
        }
    }
    return std::nullopt;
}

QString Ajustes::porDefecto() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/Zelvo Mirror/ajustes.json";
}

void Ajustes::cargar(const QString& archivo) {
    archivo_ = archivo;
    QFile f(archivo);
    if (f.open(QIODevice::ReadOnly)) {
        leer(f.readAll());
    }
}

void Ajustes::leer(const QByteArray& contenido) {
    const QJsonDocument doc = QJsonDocument::fromJson(contenido);
    if (!doc.isObject()) {
        return;
    }
    const QJsonObject o = doc.object();
    leerEntero(o, "ladoCorto", {720, 1080, 1440, 0}, ladoCorto);
    leerEntero(o, "fps", {30, 60, 90, 120}, fps);
    leerEntero(o, "bitrate", {2000000, 5000000, 8000000, 12000000, 16000000, 24000000}, bitrate);
    leerBool(o, "h265", h265);
    leerBool(o, "mkv", mkv);
    if (o.value("carpeta").isString()) {
        carpeta = o.value("carpeta").toString();
    }
    leerBool(o, "toques", toques);
    leerBool(o, "audio", audio);
    leerBool(o, "controlar", controlar);
    leerBool(o, "portapapeles", portapapeles);
    leerBool(o, "apagar", apagar);
    leerBool(o, "despierto", despierto);
    leerBool(o, "historial", historial);
    leerBool(o, "abrirAlConectar", abrirAlConectar);
    leerBool(o, "encima", encima);
    leerBool(o, "conWindows", conWindows);
    leerBool(o, "buscarVersion", buscarVersion);

    const QJsonArray lista = o.value("atajos").toArray();
    if (o.value("atajos").isArray() && lista.size() == kAcciones &&
        std::all_of(lista.begin(), lista.end(), [](const QJsonValue& v) { return esEntero(v); })) {
        QList<int> codigos;
        for (const QJsonValue& v : lista) {
            codigos << static_cast<int>(v.toDouble());
        }
        bool validos = true;
        for (int i = 0; i < kAcciones; ++i) {
            validos = validos && !errorAtajo(codigos[i], static_cast<Accion>(i), codigos);
        }
        if (validos) {
            atajos = codigos;
        }
    }

    static const QRegularExpression formaIp(R"(^\d{1,3}(\.\d{1,3}){3}$)");
    const QJsonObject guardados = o.value("wifi").toObject();
    for (const QString& clave : OrdenDeClaves(contenido).de("wifi")) {
        const QJsonValue valor = guardados.value(clave);
        const QJsonObject e = valor.toObject();
        if (!valor.isObject() || !e.value("ip").isString() ||
            !formaIp.match(e.value("ip").toString()).hasMatch()) {
            continue;
        }
        QString nombre;
        const QJsonValue n = e.value("nombre");
        if (n.isString()) {
            nombre = n.toString();
        } else if (!n.isUndefined()) {
            QByteArray impreso;
            escribir(impreso, n, 0);
            nombre = QString::fromUtf8(impreso);
        }
        wifi.insert(clave, {e.value("ip").toString(), nombre});
    }
}

QByteArray Ajustes::texto() const {
    QJsonArray codigos;
    for (int c : atajos) {
        codigos.append(c);
    }
    const Miembros claves = {
        {"ladoCorto", ladoCorto},
        {"fps", fps},
        {"bitrate", bitrate},
        {"h265", h265},
        {"mkv", mkv},
        {"carpeta", carpeta},
        {"toques", toques},
        {"audio", audio},
        {"controlar", controlar},
        {"portapapeles", portapapeles},
        {"apagar", apagar},
        {"despierto", despierto},
        {"historial", historial},
        {"abrirAlConectar", abrirAlConectar},
        {"encima", encima},
        {"conWindows", conWindows},
        {"buscarVersion", buscarVersion},
        {"atajos", codigos},
    };
    QByteArray out = "{\n";
    for (const auto& [clave, valor] : claves) {
        out += "  " + cadena(clave) + ": ";
        escribir(out, valor, 1);
        out += ",\n";
    }
    // Last, the remembered phones in their stored order, which a QJsonObject
    // would sort.
    Miembros guardados;
    for (const auto& [clave, telefono] : wifi) {
        guardados.append({clave, QJsonObject{{"ip", telefono.ip}, {"nombre", telefono.nombre}}});
    }
    out += "  " + cadena("wifi") + ": ";
    escribirObjeto(out, guardados, 1);
    out += "\n}\n";
    return out;
}

bool Ajustes::guardar() const {
    if (archivo_.isEmpty()) {
        return false;
    }
    if (!QDir().mkpath(QFileInfo(archivo_).absolutePath())) {
        return false;
    }
    const QString nuevo = archivo_ + ".nuevo";
    QFile f(nuevo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    const QByteArray contenido = texto();
    const bool escrito =
        f.write(contenido) == contenido.size() && f.flush() && ::fsync(f.handle()) == 0;
    f.close();
    std::error_code error;
    if (escrito) {
        std::filesystem::rename(QFile::encodeName(nuevo).constData(),
                                QFile::encodeName(archivo_).constData(), error);
    }
    if (!escrito || error) {
        QFile::remove(nuevo);
        return false;
    }
    return true;
}

contract::LiveOptions Ajustes::vivas() const {
    return {.control = controlar,
            .screenOff = apagar,
            .clipboardSync = portapapeles,
            .showTouches = toques,
            .audio = audio,
            .alwaysOnTop = encima};
}

const TelefonoWifi* RememberedWifiPhones::find(const QString& key) const {
    for (const Entry& entry : entries_) {
        if (entry.key == key) {
            return &entry.phone;
        }
    }
    return nullptr;
}

TelefonoWifi* RememberedWifiPhones::find(const QString& key) {
    return const_cast<TelefonoWifi*>(std::as_const(*this).find(key));
}

TelefonoWifi RememberedWifiPhones::value(const QString& key) const {
    const TelefonoWifi* phone = find(key);
    return phone != nullptr ? *phone : TelefonoWifi{};
}

void RememberedWifiPhones::insert(const QString& key, TelefonoWifi phone) {
    if (TelefonoWifi* stored = find(key)) {
        *stored = std::move(phone);
    } else {
        entries_.append({key, std::move(phone)});
    }
}

std::optional<TelefonoWifi> RememberedWifiPhones::take(const QString& key) {
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (entries_[i].key == key) {
            return entries_.takeAt(i).phone;
        }
    }
    return std::nullopt;
}

std::optional<Calidad> Ajustes::calidad() const {
    for (const PresetCalidad& p : presetsCalidad()) {
        if (p.ladoCorto == ladoCorto && p.fps == fps && p.bitrate == bitrate) {
            return p.valor;
        }
    }
    return std::nullopt;
}

}  // namespace zelvo::app
