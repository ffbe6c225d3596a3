#include "core/session/screenshot/screenshot_picture.h"

#include <algorithm>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace zelvo {
namespace {

uint32_t channel(int value) {
    return static_cast<uint32_t>(std::clamp(value >> 8, 0, 255));
}

// Where a row's chroma samples are: planar frames keep U and V in planes 1
// and 2, NV12 interleaves them in plane 1.
struct ChromaRow {
    const uint8_t* u;
    const uint8_t* v;
    int step;  // bytes from one chroma sample to the next
};

ChromaRow chromaRow(const AVFrame& frame, bool nv12, int y) {
    const int row = y / 2;
    if (nv12) {
        const uint8_t* uv = frame.data[1] + static_cast<std::ptrdiff_t>(row) * frame.linesize[1];
        return {uv, uv + 1, 2};
    }
    return {frame.data[1] + static_cast<std::ptrdiff_t>(row) * frame.linesize[1],
            frame.data[2] + static_cast<std::ptrdiff_t>(row) * frame.linesize[2], 1};
}

// The chroma terms of the formula, shared by the pixels of one 2 x 2 block.
struct ChromaTerms {
    int blue;
    int green;
    int red;
};

ChromaTerms chromaTerms(int u, int v) {
    return {541 * u - 73888, -55 * u - 136 * v + 19808, 459 * v - 63392};
}

uint32_t pixel(int y, ChromaTerms chroma) {
    const int luma = 298 * y;
    return 0xFF000000u | channel(luma + chroma.red) << 16 | channel(luma + chroma.green) << 8 |
           channel(luma + chroma.blue);
}

}  // namespace

uint32_t studioYuvToRgb(int y, int u, int v) {
    return pixel(y, chromaTerms(u, v));
}

QImage pictureFromFrame(const AVFrame& frame) {
    const bool nv12 = frame.format == AV_PIX_FMT_NV12;
    const bool planar = frame.format == AV_PIX_FMT_YUV420P || frame.format == AV_PIX_FMT_YUVJ420P;
    if ((!nv12 && !planar) || frame.width <= 0 || frame.height <= 0 || !frame.data[0] ||
        !frame.data[1] || (planar && !frame.data[2]))
        return {};
    QImage picture(frame.width, frame.height, QImage::Format_RGB32);
    if (picture.isNull())
        return {};
    for (int y = 0; y < frame.height; ++y) {
        const uint8_t* luma = frame.data[0] + static_cast<std::ptrdiff_t>(y) * frame.linesize[0];
        const ChromaRow chroma = chromaRow(frame, nv12, y);
        auto* out = reinterpret_cast<uint32_t*>(picture.scanLine(y));
        for (int x = 0; x < frame.width; x += 2) {
            const int c = (x / 2) * chroma.step;
            const ChromaTerms terms = chromaTerms(chroma.u[c], chroma.v[c]);
            out[x] = pixel(luma[x], terms);
            if (x + 1 < frame.width)
                out[x + 1] = pixel(luma[x + 1], terms);
        }
    }
    return picture;
}

}  // namespace zelvo
