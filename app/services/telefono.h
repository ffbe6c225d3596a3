#pragma once

#include <QString>
#include <optional>

#include "contract/events.h"

namespace zelvo::app {

// The UI's record of one adb serial seen since start.
struct Telefono {
    QString serial;
    QString estado;  // adb state; "desconectado" once missing from the list
    QString modelo;
    std::optional<QString> nombre;
    std::optional<QString> android;
    std::optional<QString> bateria;
    int ancho = 0;
    int alto = 0;
    contract::SessionState sesion = contract::SessionState::closed;
    QString detalle;
    QString avisoGrabacion;
    bool grabando = false;
    bool grabarAlConectar = false;
    std::optional<double> fps;
    std::optional<double> latencia;
    bool controlPermitido = true;
    QString serieEquipo;  // ro.serialno: the identity shared by twins
    bool capturarAlConectar = false;
    bool preparado = false;

    bool conectado() const { return estado == "device"; }
    bool abierto() const { return sesion != contract::SessionState::closed; }
    // 192.168.1.18:5555, or a wireless-debugging service name.
    bool wifi() const;
    QString titulo() const;
    // serieEquipo, or the serial while that is unknown.
    QString identidad() const { return serieEquipo.isEmpty() ? serial : serieEquipo; }

    bool operator==(const Telefono&) const = default;
};

// The whole number the screens show of a readout (frames per second, latency).
std::optional<long> mostrada(std::optional<double> lectura);

// The script `_info` runs on the phone; its parts are separated by "@".
extern const char* const kScriptInfo;

// Reads the info script's output into `t`. False when it has fewer than five
// parts (nothing is changed then).
bool leerInfo(Telefono& t, const QString& salida);

// The first IPv4 address of `ip -f inet addr show wlan0`, or "".
QString leerIp(const QString& salida);

// The mirror's size limit for a short side of `ladoCorto` (0: none).
int maxSize(int ladoCorto, int ancho, int alto);

}  // namespace zelvo::app
