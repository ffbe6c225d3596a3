#include "core/window/frame_mapping.h"

#include <algorithm>

#include "core/session/video/letterbox.h"

namespace zelvo {

std::optional<FramePoint> mapToFrame(int x, int y, int childWidth, int childHeight, int frameWidth,
                                     int frameHeight, bool clamp) {
    if (childWidth < 1 || childHeight < 1 || frameWidth < 1 || frameHeight < 1)
        return std::nullopt;
    // The very rectangle the output draws, so a pixel of the picture is a
    // pixel of the phone and a bar is a bar.
    const PixelRect picture = letterbox(frameWidth, frameHeight, childWidth, childHeight);
    const int shownWidth = picture.width, shownHeight = picture.height;
    const int offsetX = picture.left, offsetY = picture.top;

    FramePoint point{static_cast<int>((x - offsetX + 0.5) * frameWidth / shownWidth),
                     static_cast<int>((y - offsetY + 0.5) * frameHeight / shownHeight)};
    if (!clamp && (x < offsetX || y < offsetY || point.x >= frameWidth || point.y >= frameHeight))
        return std::nullopt;
    point.x = std::clamp(point.x, 0, frameWidth - 1);
    point.y = std::clamp(point.y, 0, frameHeight - 1);
    return point;
}

}  // namespace zelvo
