#pragma once

#include <QList>
#include <QString>
#include <array>
#include <optional>

#include "contract/requests.h"

namespace zelvo::app {

// The three quality presets, in the order the screens show them.
enum class Calidad { fluido, equilibrado, maxima };

struct PresetCalidad {
    Calidad valor;
    QString etiqueta;
    QString descripcion;
    int ladoCorto;
    int fps;
    int bitrate;
};

const std::array<PresetCalidad, 3>& presetsCalidad();
const PresetCalidad& preset(Calidad calidad);

// The five shortcut actions; their order is the order of the codes in "atajos".
enum class Accion { grabar, captura, inicio, atras, completa };
inline constexpr int kAcciones = static_cast<int>(contract::kDefaultShortcuts.size());

QString etiquetaAccion(Accion accion);

// A shortcut code: the key's virtual-key code in bits 0-7, 0x100 Ctrl, 0x200 Shift.
QString textoAtajo(int codigo);

// Why `codigo` cannot be the shortcut of `accion` given the five current codes,
// or nothing when it can.
std::optional<QString> errorAtajo(int codigo, Accion accion, const QList<int>& atajos);

// A phone switched to Wi-Fi, remembered under its own serial number.
struct TelefonoWifi {
    QString ip;
    QString nombre;
    bool operator==(const TelefonoWifi&) const = default;
};

// The phones remembered for Wi-Fi in the order they were stored: the
// file's order, then each new one at the end. The reconnection pass tries
// them and the file lists them in this order.
class RememberedWifiPhones {
  public:
    struct Entry {
        QString key;  // the phone's own serial number (serieEquipo)
        TelefonoWifi phone;
        bool operator==(const Entry&) const = default;
    };

    bool isEmpty() const { return entries_.isEmpty(); }
    qsizetype size() const { return entries_.size(); }
    bool contains(const QString& key) const { return find(key) != nullptr; }
    const TelefonoWifi* find(const QString& key) const;
    TelefonoWifi* find(const QString& key);
    // The phone under `key`; empty fields when none is.
    TelefonoWifi value(const QString& key) const;
    // A key already stored keeps its place.
    void insert(const QString& key, TelefonoWifi phone);
    std::optional<TelefonoWifi> take(const QString& key);

    QList<Entry>::const_iterator begin() const { return entries_.begin(); }
    QList<Entry>::const_iterator end() const { return entries_.end(); }
    bool operator==(const RememberedWifiPhones&) const = default;

  private:
    QList<Entry> entries_;
};

// Every user setting, loaded once at start and written back after each change.
class Ajustes {
  public:
    int ladoCorto = 1080;
    int fps = 60;
    int bitrate = 8000000;
    bool h265 = false;
    bool mkv = false;
    QString carpeta;
    bool toques = true;
    bool audio = true;
    bool controlar = true;
    bool portapapeles = true;
    bool apagar = false;
    bool despierto = true;
    bool historial = true;
    bool abrirAlConectar = true;
    bool encima = true;
    bool conWindows = false;
    bool buscarVersion = true;
    QList<int> atajos{contract::kDefaultShortcuts.begin(), contract::kDefaultShortcuts.end()};
    RememberedWifiPhones wifi;

    // "$XDG_CONFIG_HOME/Zelvo Mirror/ajustes.json" (~/.config when unset).
    static QString porDefecto();

    // Remembers the file, then reads it. A missing or broken file, or any
    // unacceptable value, leaves the defaults in place.
    void cargar(const QString& archivo);

    // Writes every setting to the remembered file through "<file>.nuevo" and a
    // rename, so a failed write leaves the previous file whole. A file-system
    // failure is not reported: the values stay in memory for the next change.
    // Returns whether the file was written.
    bool guardar() const;

    std::optional<Calidad> calidad() const;
    // The options a running mirror takes at once, as set here.
    contract::LiveOptions vivas() const;
    const QString& archivo() const { return archivo_; }

    // The file's text, keys in their fixed order, indented by two blanks.
    QByteArray texto() const;
    // Takes the values of a file's text that follow the rules; the others
    // keep what they were.
    void leer(const QByteArray& contenido);

  private:
    QString archivo_;
};

}  // namespace zelvo::app
