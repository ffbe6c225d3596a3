#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zelvo {

// The options a running mirror can change ("opciones").
struct LiveOptions {
    bool control = true;       // mouse and keyboard go to the phone
    bool apagar = false;       // phone screen off while mirroring
    bool portapapeles = true;  // clipboard sync
    bool toques = true;        // show touches
    bool audio = true;         // record the phone's audio
    bool encima = false;       // phone window always on top

    bool operator==(const LiveOptions&) const = default;
};

// The options a mirror is opened with (the "abrir" call); defaults as the UI
// would send them.
struct SessionOptions {
    int32_t maxSize = 2400;     // longer side of the video, in pixels
    int32_t fps = 60;           // frame rate asked of the phone
    int32_t bitrate = 8000000;  // bits per second
    bool h265 = false;          // ask for H.265 video
    bool despierto = false;     // keep the phone awake
    LiveOptions live;
};

// Every report of a session: serial, kind ("conectando", "conectado", "fps",
// ...), detail text and value. Called from whichever thread notices it.
using SessionEventCallback = std::function<void(const std::string& serial, const std::string& kind,
                                                const std::string& detail, double value)>;

}  // namespace zelvo
