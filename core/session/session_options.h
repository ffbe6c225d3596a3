#pragma once

#include <cstdint>

namespace zelvo {

// The options a running mirror can change ("opciones").
struct LiveOptions {
    bool control = true;        // mouse and keyboard go to the phone
    bool screenOff = false;     // phone screen off while mirroring
    bool clipboardSync = true;  // clipboard sync
    bool showTouches = true;    // show touches
    bool audio = true;          // record the phone's audio
    bool alwaysOnTop = false;   // phone window always on top

    bool operator==(const LiveOptions&) const = default;
};

// The options a mirror is opened with (the "abrir" call); defaults as the UI
// would send them.
struct SessionOptions {
    int32_t maxSize = 2400;     // longer side of the video, in pixels
    int32_t fps = 60;           // frame rate asked of the phone
    int32_t bitrate = 8000000;  // bits per second
    bool h265 = false;          // ask for H.265 video
    bool stayAwake = false;     // keep the phone awake
    LiveOptions live;
};

}  // namespace zelvo
