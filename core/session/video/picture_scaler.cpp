#include "core/session/video/picture_scaler.h"

#include <cstring>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
}

namespace zelvo {
namespace {

// An opaque black pixel, B, G, R, A.
constexpr uint32_t kBlack = 0xFF000000;

bool canScale(int format) {
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P ||
           format == AV_PIX_FMT_NV12;
}

void paintBlack(uint8_t* target, int stride, int width, int height) {
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(target + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x)
            row[x] = kBlack;
    }
}

}  // namespace

bool PictureScaler::prepare(const Layout& layout) {
    if (scaler_ && layout == layout_)
        return true;
    scaler_.reset();
    layout_ = {};
    // Bilinear, as the OpenGL output samples its textures, with exact
    // rounding (the fast bilinear variant costs half as much but strays up
    // to 10 levels from the OpenGL picture).
    scaler_.reset(sws_getContext(layout.frameWidth, layout.frameHeight,
                                 static_cast<AVPixelFormat>(layout.format), layout.picture.width,
                                 layout.picture.height, AV_PIX_FMT_BGRA,
                                 SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
    if (!scaler_)
        return false;
    // The phone sends BT.709 in studio range (also when the decoder calls it
    // full range, as for yuvj420p); the screen wants full-range RGB.
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(scaler_.get(), bt709, 0, bt709, 1, 0, 1 << 16, 1 << 16);
    layout_ = layout;
    return true;
}

bool PictureScaler::scale(const AVFrame& frame, uint8_t* target, int stride, int areaWidth,
                          int areaHeight) {
    const PixelRect picture = letterbox(frame.width, frame.height, areaWidth, areaHeight);
    if (!canScale(frame.format) || picture.width <= 0 || !target ||
        !prepare({frame.format, frame.width, frame.height, picture}))
        return false;
    if (target != paintedTarget_ || stride != paintedStride_ || areaWidth != paintedWidth_ ||
        areaHeight != paintedHeight_ || !(picture == paintedPicture_)) {
        paintBlack(target, stride, areaWidth, areaHeight);
        paintedTarget_ = target;
        paintedStride_ = stride;
        paintedWidth_ = areaWidth;
        paintedHeight_ = areaHeight;
        paintedPicture_ = picture;
    }
    uint8_t* const destination[4] = {target + static_cast<std::ptrdiff_t>(picture.top) * stride +
                                         static_cast<std::ptrdiff_t>(picture.left) * 4,
                                     nullptr, nullptr, nullptr};
    const int destinationStride[4] = {stride, 0, 0, 0};
    return sws_scale(scaler_.get(), frame.data, frame.linesize, 0, frame.height, destination,
                     destinationStride) == picture.height;
}

}  // namespace zelvo
