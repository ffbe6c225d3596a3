#pragma once

#include <optional>

namespace zelvo {

struct FramePoint {
    int x = 0, y = 0;
    bool operator==(const FramePoint&) const = default;
};

// Maps a point of the video child (pixels of a childWidth x childHeight
// area) to the phone frame (frameWidth x frameHeight) shown there in the
// rectangle letterbox() gives, the one the output draws. Without clamp a point outside the picture
// gives nothing; with clamp it is pulled to the nearest edge pixel. Nothing when a size is below 1.
// Child 100x200, frame 1000x1000: the picture is 100x100 at y 50, so
// (50, 100) -> (505, 505) and (50, 10) -> nothing, or (505, 0) clamped.
std::optional<FramePoint> mapToFrame(int x, int y, int childWidth, int childHeight, int frameWidth,
                                     int frameHeight, bool clamp);

}  // namespace zelvo
