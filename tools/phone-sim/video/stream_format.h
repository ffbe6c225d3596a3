#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

namespace zelvo::sim {

// Codec ids, written big-endian after the device name (video) or as the
// first thing of an audio socket. "h264" -> 68 32 36 34.
inline constexpr uint32_t kCodecIdH264 = 0x68323634;
// "h265" -> 68 32 36 35.
inline constexpr uint32_t kCodecIdH265 = 0x68323635;
// "aac" with a leading zero byte -> 00 61 61 63.
inline constexpr uint32_t kCodecIdAac = 0x00616163;

// Device name block: the model in UTF-8, zero-padded to 64 bytes, e.g.
// "Pixel_Sim" -> 50 69 78 65 6c 5f 53 69 6d 00 ... 00 (64 bytes).
inline constexpr size_t kDeviceNameSize = 64;

// Packet header: a big-endian 64-bit word then a big-endian 32-bit length.
// A key frame of 1234 bytes at 5 000 000 µs:
//   20 00 00 00 00 4c 4b 40  00 00 04 d2
inline constexpr size_t kPacketHeaderSize = 12;
inline constexpr uint64_t kPacketFlagSession = uint64_t{1} << 63;
inline constexpr uint64_t kPacketFlagConfig = uint64_t{1} << 62;
inline constexpr uint64_t kPacketFlagKeyFrame = uint64_t{1} << 61;
inline constexpr uint64_t kPacketPtsMask = kPacketFlagKeyFrame - 1;

// Device message types written on the control socket.
// Clipboard "hi": 00 00 00 00 02 68 69.
inline constexpr uint8_t kDeviceMessageClipboard = 0;
// Acknowledgement of set-clipboard sequence 7: 01 00 00 00 00 00 00 00 07.
inline constexpr uint8_t kDeviceMessageAckClipboard = 1;

using DeviceNameBlock = std::array<uint8_t, kDeviceNameSize>;
using PacketHeader = std::array<uint8_t, kPacketHeaderSize>;

// At most 63 bytes of the name, cut at a character boundary, so the block
// always ends with a zero byte.
DeviceNameBlock encodeDeviceName(std::string_view name);
std::array<uint8_t, 4> encodeCodecId(uint32_t codecId);
// Session packet: 80 00 00 00, then width and height (32-bit big-endian).
PacketHeader encodeSessionPacket(uint32_t width, uint32_t height);
PacketHeader encodeMediaHeader(int64_t ptsMicros, bool config, bool keyFrame, uint32_t length);
std::vector<uint8_t> encodeClipboardMessage(std::string_view text);
std::array<uint8_t, 9> encodeClipboardAck(uint64_t sequence);

// Writes packets on one stream socket. The gate runs before every write and
// may block (a stall); it returns false when the server is stopping.
class PacketWriter {
  public:
    using Gate = std::function<bool()>;
    PacketWriter(int fd, Gate gate) : fd_(fd), gate_(std::move(gate)) {}

    bool writeSession(uint32_t width, uint32_t height);
    bool writeConfig(std::span<const uint8_t> payload);
    bool writeMedia(int64_t ptsMicros, bool keyFrame, std::span<const uint8_t> payload);

  private:
    bool write(const PacketHeader& header, std::span<const uint8_t> payload);

    int fd_;
    Gate gate_;
    std::vector<uint8_t> buffer_;
};

// Device messages share the control socket between the control reader (answers)
// and phone-side clipboard changes, so writes are serialised.
class DeviceMessageWriter {
  public:
    explicit DeviceMessageWriter(int fd) : fd_(fd) {}
    bool sendClipboard(std::string_view text);
    bool sendClipboardAck(uint64_t sequence);
    // Bytes as they are, for a phone that breaks the format on purpose.
    bool sendRaw(std::span<const uint8_t> bytes);

  private:
    std::mutex mutex_;
    int fd_;
};

}  // namespace zelvo::sim
