#pragma once

#include <cstdint>

#include "core/platform/ffmpeg_handles.h"
#include "core/session/video/letterbox.h"

namespace zelvo {

// Scales and converts a decoded frame on the CPU straight into a picture of
// the video area's size: the frame letterboxed exactly as the OpenGL output
// draws it (letterbox()), BT.709 studio range turned into full-range RGB,
// black bars around it. The target is 32-bit B, G, R, A pixels (alpha
// opaque), as platform::WindowPicture shows them.
//
// The scaler is remade only when the frame's size or format or the picture
// rectangle changes, and the bars are painted only when the target or its
// layout changes, so an unchanged layout costs just the scaling itself.
class PictureScaler {
  public:
    // frame: planar 4:2:0 or NV12. False for another format or when the
    // scaler cannot be made; the target is then left as it was.
    bool scale(const AVFrame& frame, uint8_t* target, int stride, int areaWidth, int areaHeight);

  private:
    struct Layout {
        int format = -1;
        int frameWidth = 0;
        int frameHeight = 0;
        PixelRect picture;
        bool operator==(const Layout&) const = default;
    };

    bool prepare(const Layout& layout);

    ScalerPtr scaler_;
    Layout layout_;
    // The target whose bars are painted, and its size.
    const uint8_t* paintedTarget_ = nullptr;
    int paintedStride_ = 0;
    int paintedWidth_ = 0;
    int paintedHeight_ = 0;
    PixelRect paintedPicture_;
};

}  // namespace zelvo
