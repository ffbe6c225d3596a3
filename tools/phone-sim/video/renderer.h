#pragma once

#include <cstdint>

#include "tools/phone-sim/video/screen_model.h"

namespace zelvo::sim {

// A planar YUV 4:2:0 picture with even width and height, e.g. the planes of an
// encoder's input frame.
struct YuvImage {
    uint8_t* planes[3] = {nullptr, nullptr, nullptr};
    int strides[3] = {0, 0, 0};
    int width = 0;
    int height = 0;
};

struct RenderTime {
    int64_t animationMicros = 0;  // drives the moving bar
    int hour = 0;                 // the status bar clock
    int minute = 0;
};

// Draws the phone screen at the image's size: status bar with the clock and
// the orientation, a title bar, four app tiles, the notes text field and the
// clipboard, a moving bar near the bottom and a red dot for every touch.
// A sleeping phone is black.
void renderScreen(const ScreenSnapshot& screen, const RenderTime& time, const YuvImage& image);

}  // namespace zelvo::sim
