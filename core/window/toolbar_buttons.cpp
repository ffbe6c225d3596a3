#include "core/window/toolbar_buttons.h"

#include <algorithm>
#include <array>

#include "core/window/key_map.h"

namespace zelvo {
namespace {

struct ButtonSpec {
    int id;
    const char* tooltip;  // UTF-8
    const char* iconPath;
    int shortcutSlot;  // -1 when no shortcut is bound to the button
};

constexpr const char* kGearPath =
    "M9 12a3 3 0 0 1 6 0a3 3 0 0 1 -6 0zM10.2 5.0L10.2 1.7L13.8 1.7L13.8 5.0L15.7 5.8L18.0 "
    "3.5L20.5 6.0L18.2 8.3L19.0 10.2L22.3 10.2L22.3 13.8L19.0 13.8L18.2 15.7L20.5 18.0L18.0 "
    "20.5L15.7 18.2L13.8 19.0L13.8 22.3L10.2 22.3L10.2 19.0L8.3 18.2L6.0 20.5L3.5 18.0L5.8 "
    "15.7L5.0 13.8L1.7 13.8L1.7 10.2L5.0 10.2L5.8 8.3L3.5 6.0L6.0 3.5L8.3 5.8Z";

constexpr std::array kButtons{
    ButtonSpec{kButtonPin, "Siempre encima", "M9 4h6l-1 6 4 4H6l4-4zM12 14v7", -1},
    ButtonSpec{kButtonMinimize, "Minimizar", "M2 12h20", -1},
    ButtonSpec{kButtonClose, "Cerrar ventana del teléfono", "M4 4l16 16M20 4l-16 16", -1},
    ButtonSpec{kButtonBack, "Atrás", "M15 5l-7 7 7 7", 3},
    ButtonSpec{kButtonHome, "Inicio", "M5 12a7 7 0 0 1 14 0a7 7 0 0 1 -14 0z", 2},
    ButtonSpec{kButtonRecents, "Apps recientes",
               "M8 6h8a2 2 0 0 1 2 2v8a2 2 0 0 1 -2 2h-8a2 2 0 0 1 -2 -2v-8a2 2 0 0 1 2 -2z", -1},
    ButtonSpec{kButtonVolumeUp, "Subir volumen",
               "M4 9v6h4l5 4V5L8 9zM16 9a4 4 0 0 1 0 6M19 6a8 8 0 0 1 0 12", -1},
    ButtonSpec{kButtonVolumeDown, "Bajar volumen", "M4 9v6h4l5 4V5L8 9zM16 9a4 4 0 0 1 0 6", -1},
    ButtonSpec{kButtonRotate, "Girar teléfono",
               "M4 12a8 8 0 0 1 14-5.3M20 4v4h-4M20 12a8 8 0 0 1-14 5.3M4 20v-4h4", -1},
    ButtonSpec{kButtonScreenshot, "Captura de pantalla",
               "M4 8V5a1 1 0 0 1 1-1h3M16 4h3a1 1 0 0 1 1 1v3M20 16v3a1 1 0 0 1-1 1h-3M8 20H5a1 1 "
               "0 0 1-1-1v-3M9 12a3 3 0 0 1 6 0a3 3 0 0 1 -6 0z",
               1},
    ButtonSpec{kButtonSendFile, "Enviar archivo al teléfono",
               "M12 15V4M7 9l5-5 5 5M4 15v4a1 1 0 0 0 1 1h14a1 1 0 0 0 1-1v-4", -1},
    ButtonSpec{kButtonFullScreen, "Pantalla completa", "M4 9V4h5M20 9V4h-5M4 15v5h5M20 15v5h-5", 4},
    ButtonSpec{kButtonRecord, "Grabar pantalla", "", 0},
    ButtonSpec{kButtonSettings, "Ajustes", kGearPath, -1},
    ButtonSpec{kButtonStopRecording, "Detener grabación", "", 0},
    ButtonSpec{kButtonPause, "Pausar o seguir grabando", "M9 5v14M15 5v14", -1},
    ButtonSpec{kButtonTouches, "Mostrar toques",
               "M9 10a3 3 0 0 1 6 0a3 3 0 0 1 -6 0zM5 10a7 7 0 0 1 14 0a7 7 0 0 1 -14 0zM12 17v4",
               -1},
};

constexpr std::array<int, 12> kIdleSequence{kButtonBack,       kButtonHome,       kButtonRecents,
                                            kSeparator,        kButtonVolumeUp,   kButtonVolumeDown,
                                            kButtonRotate,     kButtonScreenshot, kButtonSendFile,
                                            kButtonFullScreen, kSeparator,        kButtonRecord};
constexpr std::array<int, 9> kRecordingSequence{
    kButtonBack,  kButtonHome,       kButtonRecents, kSeparator,          kButtonTouches,
    kButtonPause, kButtonScreenshot, kSeparator,     kButtonStopRecording};

const ButtonSpec* specOf(int id) {
    const auto* spec = std::find_if(kButtons.begin(), kButtons.end(),
                                    [id](const ButtonSpec& b) { return b.id == id; });
    return spec == kButtons.end() ? nullptr : spec;
}

}  // namespace

std::span<const int> toolbarSequence(bool recording) {
    if (recording)
        return kRecordingSequence;
    return kIdleSequence;
}

const char* buttonIconPath(int id) {
    const ButtonSpec* spec = specOf(id);
    return spec ? spec->iconPath : "";
}

bool buttonNeedsPhone(int id) {
    switch (id) {
        case kButtonBack:
        case kButtonHome:
        case kButtonRecents:
        case kButtonVolumeUp:
        case kButtonVolumeDown:
        case kButtonRotate:
        case kButtonScreenshot:
        case kButtonSendFile:
        case kButtonRecord:
        case kButtonTouches:
            return true;
        default:
            return false;
    }
}

QString buttonTooltip(int id, const ShortcutCodes& shortcuts) {
    const ButtonSpec* spec = specOf(id);
    if (!spec)
        return {};
    QString text = QString::fromUtf8(spec->tooltip);
    if (spec->shortcutSlot >= 0)
        text += QStringLiteral(" (%1)").arg(
            keys::shortcutText(shortcuts[static_cast<size_t>(spec->shortcutSlot)]));
    return text;
}

}  // namespace zelvo
