#pragma once

#include <cstdint>

#include "contract/requests.h"

namespace zelvo {

// The options a running mirror can change: the channel's own struct, so
// the session and the UI name them alike.
using LiveOptions = contract::LiveOptions;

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
