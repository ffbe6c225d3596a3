#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/platform/ffmpeg_handles.h"
#include "engine/result.h"
#include "tools/phone-sim/video/renderer.h"
#include "tools/phone-sim/video/server_options.h"

namespace zelvo::sim {

// FFmpeg's encoders chat on stderr at "info"; the simulator keeps only errors.
void quietFfmpegLogs();

struct EncodedPacket {
    std::vector<uint8_t> data;  // Annex-B
    int64_t ptsMicros = 0;
    bool keyFrame = false;
};

struct VideoEncoderConfig {
    VideoCodec codec = VideoCodec::H264;
    VideoSize size;
    int64_t bitRate = 8'000'000;
    int threads = 1;  // the simulator shares the machine with the PC side
};

// A low-latency H.264 (libx264) or H.265 (libx265) encoder: ultrafast preset,
// zero-latency tune, no B-frames, parameter sets out of band. Draw into
// image(), then encode().
class VideoEncoder {
  public:
    static Result<std::unique_ptr<VideoEncoder>> open(const VideoEncoderConfig& config);

    VideoSize size() const { return size_; }
    // The parameter sets (SPS/PPS, plus VPS for H.265) in Annex-B, the
    // payload of a configuration packet.
    const std::vector<uint8_t>& parameterSets() const { return parameterSets_; }

    // The input picture, writable until the next encode().
    Result<YuvImage> image();
    // Encodes the picture; every packet the encoder has ready goes to out.
    // Presentation times must increase.
    Result<bool> encode(int64_t ptsMicros, bool forceKeyFrame, std::vector<EncodedPacket>& out);

  private:
    VideoEncoder() = default;
    Result<bool> drain(std::vector<EncodedPacket>& out);

    VideoSize size_;
    CodecContextPtr context_;
    FramePtr frame_;
    PacketPtr packet_;
    std::vector<uint8_t> parameterSets_;
};

}  // namespace zelvo::sim
