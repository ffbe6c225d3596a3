#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/ffmpeg_handles.h"
#include "core/platform/unique_fd.h"

namespace zelvo::sim::test {

// One packet of a media socket, as the PC reads it.
struct StreamPacket {
    bool session = false;
    bool config = false;
    bool keyFrame = false;
    int64_t ptsMicros = 0;
    uint32_t width = 0;  // session packets
    uint32_t height = 0;
    std::vector<uint8_t> payload;
};

// The PC's end of one server socket.
class StreamClient {
  public:
    explicit StreamClient(platform::UniqueFd fd) : fd_(std::move(fd)) {}

    int fd() const { return fd_.get(); }
    // Exactly n bytes, or nothing when they do not come within the timeout.
    std::optional<std::vector<uint8_t>> readBytes(size_t n, std::chrono::milliseconds timeout);
    std::optional<StreamPacket> readPacket(std::chrono::milliseconds timeout);
    // True when the server closed its end (end of stream within the timeout).
    bool closedWithin(std::chrono::milliseconds timeout);
    bool send(const std::vector<uint8_t>& bytes);
    void close() { fd_.reset(); }

  private:
    platform::UniqueFd fd_;
};

// A decoded picture, planes copied out.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> y, u, v;  // tightly packed; u and v at half size
    uint8_t lumaAt(int x, int yy) const { return y[static_cast<size_t>(yy * width + x)]; }
    uint8_t crAt(int x, int yy) const {
        return v[static_cast<size_t>((yy / 2) * (width / 2) + x / 2)];
    }
};

// Decodes media packets like the PC: the last configuration is joined to the
// next media packet.
class TestDecoder {
  public:
    explicit TestDecoder(AVCodecID codec);
    // Feeds one packet; returns the pictures it produced.
    std::vector<Picture> feed(const StreamPacket& packet);
    int audioFrames() const { return audioFrames_; }
    int audioSampleRate() const { return sampleRate_; }
    int audioChannels() const { return channels_; }

  private:
    CodecContextPtr context_;
    FramePtr frame_;
    PacketPtr packet_;
    std::vector<uint8_t> pendingConfig_;
    int audioFrames_ = 0;
    int sampleRate_ = 0;
    int channels_ = 0;
};

}  // namespace zelvo::sim::test
