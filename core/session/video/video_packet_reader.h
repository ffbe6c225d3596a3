#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "core/session/session_failure.h"

namespace zelvo {

class FrameSink;

namespace video {

// Wire format of the phone's video socket: every packet starts with a 12-byte
// big-endian header.
//
//   bytes 0-7   flags and presentation time (one 64-bit word)
//   bytes 8-11  payload length
//
// Example, a key frame of 0x1234 bytes at 1 s:
//   20 00 00 00 00 0F 42 40  00 00 12 34
//   (bit 61 set, time 1000000 us)
inline constexpr std::size_t kHeaderSize = 12;

// Bit 63: a session packet. It has no payload; bytes 4-7 hold the video
// width and bytes 8-11 the height. Example, 1080 x 2400:
//   80 00 00 00 00 00 04 38  00 00 09 60
inline constexpr uint64_t kSessionFlag = uint64_t{1} << 63;

// Bit 62: a configuration packet (codec parameter sets), to be joined in front
// of the next media packet. Example, 27 bytes of SPS/PPS:
//   40 00 00 00 00 00 00 00  00 00 00 1B
inline constexpr uint64_t kConfigFlag = uint64_t{1} << 62;

// Bit 61: the media packet holds a key frame.
inline constexpr uint64_t kKeyFrameFlag = uint64_t{1} << 61;

// Bits 0-60: presentation time in microseconds on the phone's clock.
inline constexpr uint64_t kPtsMask = kKeyFrameFlag - 1;

// Largest payload accepted (64 MiB); 0 is never valid either.
inline constexpr uint32_t kMaxPayload = 0x4000000;

}  // namespace video

// Told about every configuration and media packet as it is read (the screen
// recorder listens here). Called on the reading thread; the spans are valid
// only during the call.
class VideoPacketListener {
  public:
    virtual ~VideoPacketListener() = default;
    // Each configuration packet, with the size of the last session packet
    // (0 x 0 before the first).
    virtual void onConfiguration(std::span<const uint8_t> config, uint32_t width,
                                 uint32_t height) = 0;
    // Each media packet, its payload alone (without joined configuration).
    virtual void onMediaPacket(std::span<const uint8_t> payload, int64_t pts, bool keyFrame) = 0;
};

struct SessionPacket {
    uint32_t width = 0;
    uint32_t height = 0;
};

struct ConfigurationPacket {
    std::span<const uint8_t> config;
};

struct MediaPacket {
    // What goes to the decoder: the pending configuration (if any) followed
    // by the payload.
    std::span<const uint8_t> data;
    // The payload alone, the tail of data.
    std::span<const uint8_t> payload;
    int64_t pts = 0;
    bool keyFrame = false;
};

// One packet read, or the failure that ends the stream.
using VideoPacket = std::variant<SessionPacket, ConfigurationPacket, MediaPacket, SessionFailure>;

// Reads the video stream packet by packet from a blocking socket. A
// configuration packet is kept pending and joined in front of exactly the
// next media packet, as the decoder needs the parameter sets in-band.
//
// The spans a packet holds stay valid until the next call of next(). A
// receive blocked in next() is ended by shutting the socket down from
// another thread.
//
// Given the frame sink, the reader also serves its redraw requests while it
// waits for a packet: a video area resized while the phone sends nothing
// has the last frame drawn again at once, on the reading thread.
class VideoPacketReader {
  public:
    // listener and sink may be null; they must outlive the reader.
    explicit VideoPacketReader(int fd, VideoPacketListener* listener = nullptr,
                               FrameSink* sink = nullptr)
        : fd_(fd), listener_(listener), sink_(sink) {}

    // Reads one packet. Fails with phoneDisconnected when the stream ends or
    // the socket fails, invalidVideoData for a length of 0 or above
    // kMaxPayload (nothing after that header is read).
    VideoPacket next();

    // Without blocking: a whole media packet already waits in the socket, so
    // the frame decoded last is not the newest one any more (it need not be
    // shown). A configuration or session packet in front says no.
    bool mediaPacketWaiting() const;

    // Size from the last session packet, 0 x 0 before the first.
    uint32_t sessionWidth() const { return sessionWidth_; }
    uint32_t sessionHeight() const { return sessionHeight_; }

  private:
    bool receiveInto(std::vector<uint8_t>& buffer, std::size_t offset, uint32_t length);
    void redrawUntilReadable();

    int fd_;
    VideoPacketListener* listener_;
    FrameSink* sink_;
    std::vector<uint8_t> packet_;
    std::vector<uint8_t> pendingConfig_;
    uint32_t sessionWidth_ = 0;
    uint32_t sessionHeight_ = 0;
};

}  // namespace zelvo
