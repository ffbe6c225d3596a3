#pragma once

#include <QString>

// What the phones service and its parts tell the user, by area, in one place.
namespace zelvo::app::texts {

// Switching a phone to Wi-Fi.
inline const QString kWifiWaitForConnection =
    "Espera un momento a que el teléfono termine de conectarse.";
inline const QString kWifiStopRecordingFirst = "Detén la grabación primero.";
inline const QString kWifiWaitForCopies = "Espera a que terminen las copias.";
inline const QString kWifiNoNetwork =
    "El teléfono no está en una red Wi-Fi. Conéctalo a la misma red del PC.";
inline const QString kWifiUnreachable =
    "El PC no pudo llegar al teléfono. Revisa que estén en la misma red y que el router no los "
    "aísle.";

// Mirrors and their recordings.
inline const QString kChangeAfterRecording = "El cambio se aplica al terminar la grabación";
inline const QString kRecordingWithoutSound =
    "Se está grabando sin sonido: el teléfono no entregó el audio.";

// Wi-Fi pairing.
inline const QString kDidNotPair =
    "No se pudo vincular. Revisa que el PC y el teléfono estén en la misma red Wi-Fi.";
inline const QString kDidNotConnect =
    "Quedó vinculado, pero no se pudo conectar. Apaga y enciende «Depuración inalámbrica».";
inline const QString kWholeAddressNeeded =
    "Escribe la dirección completa, por ejemplo 192.168.1.18:37123.";
inline const QString kCodeHasSixDigits = "El código tiene 6 números.";
inline const QString kPairingNeedsNewerAdb =
    "Vincular por Wi-Fi necesita adb 30 o posterior: en Debian 12, instala el de "
    "bookworm-backports con «sudo apt install -t bookworm-backports adb» y abre de nuevo el "
    "programa.";

}  // namespace zelvo::app::texts
