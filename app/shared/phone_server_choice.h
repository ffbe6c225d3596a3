#pragma once

#include <QString>

class QWidget;

namespace zelvo::app {

class PhonesService;

// What the phone-side server is, in one sentence, wherever the app asks for it.
inline constexpr char kPhoneServerWhatItIs[] =
    "Zelvo Mirror necesita el servidor del teléfono, scrcpy-server 5.0.1, para mostrar su "
    "pantalla.";

// "Elegir archivo…": a file dialog modal to owner's window (named
// "serverFileDialog"); the chosen file goes to the core to be checked and
// installed, and the screens follow the outcome through the service.
void choosePhoneServerFile(QWidget* owner, PhonesService& phones);

// The server file in use for the settings screen and the about dialog: its
// path, or "no instalado" (with why when a file is there but cannot be used).
QString phoneServerInUse(const PhonesService& phones);

}  // namespace zelvo::app
