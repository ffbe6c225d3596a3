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
}  // namespace system_texts

}  // namespace zelvo::app
