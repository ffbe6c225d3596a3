#pragma once

#include <QString>

namespace zelvo::app {

// The few texts that name the desktop system. Both wordings are kept so that a
// Windows build can show the original; this build shows `desktop`.
struct SystemText {
    const char* windows;
    const char* desktop;
    QString text() const { return QString::fromUtf8(desktop); }
};

namespace system_texts {
inline constexpr SystemText kF10{"F10 la usa Windows.", "F10 la usa el sistema."};
inline constexpr SystemText kWifiNote{
    "Android 11 o superior. En uno más antiguo, conecta el cable una vez y usa Herramientas › "
    "Sin cable. Si Windows pregunta, permite a adb usar redes privadas.",
    "Android 11 o superior. En uno más antiguo, conecta el cable una vez y usa Herramientas › "
    "Sin cable. Si el cortafuegos del sistema pregunta, permite a adb usar redes privadas."};
inline constexpr SystemText kStartAtLogin{"Iniciar con Windows", "Iniciar con el sistema"};
inline constexpr SystemText kEmojiHint{"Los emojis se ponen con Windows + punto.",
                                       "Los emojis se ponen con el selector de emojis del "
                                       "escritorio (en muchos, Super + punto o Ctrl + punto)."};
inline constexpr SystemText kNotificationsCard{
    "Ver y descartar las notificaciones del teléfono en Windows. Requiere una app pequeña en el "
    "teléfono.",
    "Ver y descartar las notificaciones del teléfono en el escritorio. Requiere una app pequeña "
    "en el teléfono."};
}  // namespace system_texts

}  // namespace zelvo::app
