#include "core/session/video/letterbox.h"

#include <algorithm>
#include <cstdint>

namespace zelvo {

PixelRect letterbox(int frameWidth, int frameHeight, int areaWidth, int areaHeight) {
    if (frameWidth <= 0 || frameHeight <= 0 || areaWidth <= 0 || areaHeight <= 0)
        return {};
    const int64_t fw = frameWidth, fh = frameHeight, aw = areaWidth, ah = areaHeight;
    int64_t width = aw, height = ah;
    // aw / fw <= ah / fh, compared without division: the width limits.
    if (aw * fh <= ah * fw)
        height = aw * fh / fw;
    else
        width = ah * fw / fh;
    width = std::max<int64_t>(width, 1);
    height = std::max<int64_t>(height, 1);
    return {static_cast<int>((aw - width) / 2), static_cast<int>((ah - height) / 2),
            static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace zelvo
