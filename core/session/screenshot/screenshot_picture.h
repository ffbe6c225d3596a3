#pragma once

#include <QImage>
#include <cstdint>

extern "C" {
struct AVFrame;
}

namespace zelvo {

// One pixel of BT.709 studio-range YUV as 0xFFRRGGBB, in integers with
// rounding, each channel clamped to 0-255:
//   blue  = (298 Y + 541 U - 73888) >> 8
//   green = (298 Y - 55 U - 136 V + 19808) >> 8
//   red   = (298 Y + 459 V - 63392) >> 8
// So {16, 128, 128} is black and {235, 128, 128} white.
uint32_t studioYuvToRgb(int y, int u, int v);

// The decoded picture as 32-bit pixels (QImage::Format_RGB32: bytes blue,
// green, red, 255), rows top to bottom, at the frame's own width and height
// (a 1080-wide picture in a 1088-byte-wide buffer stays 1080 wide). Each
// pixel takes the chroma of its 2 x 2 block. Planar 4:2:0 and NV12 frames;
// a null image for any other format or an empty frame.
QImage pictureFromFrame(const AVFrame& frame);

}  // namespace zelvo
