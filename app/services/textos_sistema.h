#pragma once

#include <QString>

namespace zelvo::app {

// The few texts that name the desktop system. Both wordings are kept so that a
// Windows build can show the original; this build shows `escritorio`.
struct TextoSistema {
    const char* windows;
    const char* escritorio;
    QString texto() const { return QString::fromUtf8(escritorio); }
};

namespace textos_sistema {
inline constexpr TextoSistema kF10{"F10 la usa Windows.", "F10 la usa el sistema."};
inline constexpr TextoSistema kNotaWifi{
    "Android 11 o superior. En uno más antiguo, conecta el cable una vez y usa Herramientas › "
    "Sin cable. Si Windows pregunta, permite a adb usar redes privadas.",
    "Android 11 o superior. En uno más antiguo, conecta el cable una vez y usa Herramientas › "
    "Sin cable. Si el cortafuegos del sistema pregunta, permite a adb usar redes privadas."};
}  // namespace textos_sistema

}  // namespace zelvo::app
