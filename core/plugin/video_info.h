#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelvo {

// What the recordings list shows of one file.
struct VideoInfo {
    int64_t durationMs = 0;  // 0 when unknown
    int32_t width = 0;       // of the file's (last) video stream; 0 when none
    int32_t height = 0;
    int32_t thumbnailWidth = 0;  // 0 when there is no thumbnail
    int32_t thumbnailHeight = 0;
    // thumbnailWidth x thumbnailHeight x 4 bytes, rows top to bottom, bytes
    // blue, green, red, alpha (always 255); empty when none.
    std::vector<uint8_t> thumbnail;
};

// The longer side of a thumbnail; the other keeps the picture's proportions.
inline constexpr int kThumbnailBox = 360;

// Reads a media file (UTF-8 path) with FFmpeg: container duration, video size,
// and a thumbnail from a frame near the start scaled to fit the 360 x 360
// box. A file that cannot be read gives the zero fields. Blocking: runs on the
// info worker.
VideoInfo readVideoInfo(const std::string& path);

}  // namespace zelvo
