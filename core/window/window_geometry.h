#pragma once

#include "core/window/chrome_layout.h"

namespace zelvo {

struct WindowRect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const WindowRect&) const = default;
};

// Where the n-th phone window (0-based count of windows that already exist)
// opens: three columns 380 apart from x = 60, at y = 10, 400 x 700.
WindowRect initialPlacement(int existingWindows);

// The window size that shows a videoWidth x videoHeight frame at the largest
// scale that keeps the video's longer side within 850 DIP and the window
// within 90 % of the work area's width and 97 % of its height; the window's
// left and top are kept but pulled back inside the work area. All values are
// pixels; scale is DPI / 96; recording adds the recording bar's height.
// 1080 x 2400 on a 1920 x 1040 work area at scale 1 -> 471 x 914.
WindowRect fitToVideo(int videoWidth, int videoHeight, const Box& workArea, int currentLeft,
                      int currentTop, double scale, bool recording);

}  // namespace zelvo
