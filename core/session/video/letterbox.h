#pragma once

namespace zelvo {

// A rectangle in window pixels, origin at the top left.
struct PixelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect&) const = default;
};

// Where a frame of fw x fh goes in an area of aw x ah: scaled by
// s = min(aw / fw, ah / fh) with its aspect ratio kept, the size truncated
// (at least 1 x 1) and centred with integer division. Computed exactly in
// integers, so a side that fills the area is never off by one.
// Example: 1080 x 2400 in 500 x 800 -> left 70, top 0, 360 x 800.
// Empty when any size is 0 or less.
PixelRect letterbox(int frameWidth, int frameHeight, int areaWidth, int areaHeight);

}  // namespace zelvo
