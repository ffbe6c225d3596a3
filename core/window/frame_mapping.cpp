#include "core/window/frame_mapping.h"

#include <algorithm>

namespace zelvo {

std::optional<FramePoint> mapToFrame(int x, int y, int childWidth, int childHeight, int frameWidth,
                                     int frameHeight, bool clamp) {
    if (childWidth < 1 || childHeight < 1 || frameWidth < 1 || frameHeight < 1)
        return std::nullopt;
    const double s = std::min(static_cast<double>(childHeight) / frameHeight,
                              static_cast<double>(childWidth) / frameWidth);
    const int shownWidth = std::max(1, static_cast<int>(s * frameWidth));
    const int shownHeight = std::max(1, static_cast<int>(s * frameHeight));
    const int offsetX = (childWidth - shownWidth) / 2;
    const int offsetY = (childHeight - shownHeight) / 2;

    FramePoint point{static_cast<int>((x - offsetX + 0.5) * frameWidth / shownWidth),
                     static_cast<int>((y - offsetY + 0.5) * frameHeight / shownHeight)};
    if (!clamp && (x < offsetX || y < offsetY || point.x >= frameWidth || point.y >= frameHeight))
        return std::nullopt;
    point.x = std::clamp(point.x, 0, frameWidth - 1);
    point.y = std::clamp(point.y, 0, frameHeight - 1);
    return point;
}

}  // namespace zelvo
