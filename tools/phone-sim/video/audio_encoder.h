#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/platform/ffmpeg_handles.h"
#include "engine/result.h"
#include "tools/phone-sim/video/video_encoder.h"

namespace zelvo::sim {

// The phone's sound: a 440 Hz tone, 48 kHz stereo, encoded with FFmpeg's own
// AAC-LC encoder in frames of 1024 samples.
class AudioEncoder {
  public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;

    static Result<std::unique_ptr<AudioEncoder>> open(int64_t bitRate);

    // The AudioSpecificConfig, e.g. 11 90 for AAC-LC at 48 kHz stereo: the
    // payload of the audio configuration packet.
    const std::vector<uint8_t>& audioSpecificConfig() const { return config_; }
    int frameSamples() const;

    // Encodes the next frame of the tone. Packet times are microseconds from
    // the stream's first sample; the encoder's priming packets come out
    // before 0 and are clamped to 0.
    Result<bool> encodeNextFrame(std::vector<EncodedPacket>& out);

  private:
    AudioEncoder() = default;
    void fillTone(AVFrame* frame);

    CodecContextPtr context_;
    FramePtr frame_;
    PacketPtr packet_;
    std::vector<uint8_t> config_;
    int64_t nextSample_ = 0;
};

}  // namespace zelvo::sim
