#include "core/window/window_geometry.h"

#include <algorithm>

namespace zelvo {

WindowRect initialPlacement(int existingWindows) {
    return {(existingWindows % 3) * 380 + 60, 10, 400, 700};
}

WindowRect fitToVideo(int videoWidth, int videoHeight, const Box& workArea, int currentLeft,
                      int currentTop, double scale, bool recording) {
    // The frame around the video: margins and side toolbar across, top bar
    // (and recording bar) and margins down.
    const int extraWidth = roundPx(88 * scale);
    const int extraHeight = roundPx((recording ? 104 : 64) * scale);
    const double w = videoWidth, h = videoHeight;

    const double sx = (workArea.width() * 0.9 - extraWidth) / w;
    const double sy = (workArea.height() * 0.97 - extraHeight) / h;
    const double sm = scale * 850 / std::max(w, h);
    const double s = std::min({sx, sy, sm});

    WindowRect rect;
    rect.width = roundPx(w * s) + extraWidth;
    rect.height = roundPx(h * s) + extraHeight;
    rect.left = std::max(workArea.left, std::min(currentLeft, workArea.right - rect.width));
    rect.top = std::max(workArea.top, std::min(currentTop, workArea.bottom - rect.height));
    return rect;
}

}  // namespace zelvo
