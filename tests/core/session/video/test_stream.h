#pragma once

// Builds real H.264 / HEVC streams for the video tests (and the benchmark)
// with FFmpeg's encoders, and frames them as the phone's video socket does.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/session/video/video_decoder.h"

extern "C" {
struct AVFrame;
}

namespace zelvo::test {

struct EncodedPacket {
    std::vector<uint8_t> payload;
    int64_t pts = 0;  // microseconds
    bool keyFrame = false;
};

struct EncodedStream {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> config;  // parameter sets, Annex B
    std::vector<EncodedPacket> packets;
};

// Fills frame number index of a YUV 4:2:0 picture.
using FrameFiller = std::function<void(AVFrame& frame, int index)>;

// Encodes frames pictures at 60 fps with libx264 / libx265 (ultrafast,
// zero latency, parameter sets out of band). slices > 0 fixes the number of
// H.264 slices per frame; 0 leaves it to the encoder. Empty when the encoder
// is missing or fails.
std::optional<EncodedStream> encodeStream(VideoCodec codec, int width, int height, int frames,
                                          const FrameFiller& fill, int slices = 0);

// A filler painting every frame in one studio-range YUV colour.
FrameFiller solidColour(uint8_t y, uint8_t u, uint8_t v);

// Wire headers: a session packet, and a configuration or media packet.
std::vector<uint8_t> sessionPacket(uint32_t width, uint32_t height);
std::vector<uint8_t> dataPacket(uint64_t flags, int64_t pts, const std::vector<uint8_t>& payload);

// The stream as the phone sends it: session, configuration, media packets.
std::vector<uint8_t> wireBytes(const EncodedStream& stream);

}  // namespace zelvo::test
