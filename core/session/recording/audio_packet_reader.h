#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zelvo {

// Reads the sound server's stream from a blocking socket. The stream's head
// is the codec id "aac" (00 61 61 63) and one configuration packet, framed
// like the video (12-byte header, see video_packet_reader.h), whose payload
// is the AAC decoder configuration; AAC frames follow. Example head with a
// 2-byte configuration 11 90 (48 kHz stereo AAC-LC):
//   00 61 61 63  40 00 00 00 00 00 00 00  00 00 00 02  11 90
class AudioPacketReader {
  public:
    struct Packet {
        std::span<const uint8_t> payload;  // valid until the next call
        int64_t pts = 0;                   // microseconds, the phone's clock
        bool config = false;
    };

    explicit AudioPacketReader(int fd) : fd_(fd) {}

    // The configuration from the head; empty when the head is not an AAC
    // stream's (another codec id, no configuration packet, a length of 0 or
    // above 4095) or the stream ended.
    std::vector<uint8_t> readConfiguration();
    // The next packet; nothing when the stream ends or fails, or a header
    // gives a length of 0 or above 1 MiB (nothing after it is read).
    std::optional<Packet> next();

  private:
    int fd_;
    std::vector<uint8_t> payload_;
};

}  // namespace zelvo
