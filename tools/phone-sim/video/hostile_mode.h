#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/platform/unique_fd.h"
#include "tools/phone-sim/video/stream_format.h"

namespace zelvo::sim {

// Ways one video server session breaks the stream on purpose, so tests can
// see what the PC does with a phone that lies. The control command
// {"cmd":"hostile","mode":"…"} arms one for the next video server; the
// server after it behaves again.
enum class HostileMode {
    Off,
    ZeroLength,        // a media header with length 0
    HugeLength,        // a media header with length 0xFFFFFFFF
    ByteByByte,        // everything on the video socket one byte per write
    TinyPackets,       // after the first frame, 10^6 one-byte media packets
    HugeFrame,         // session packets announce 65535 x 65535
    GarbageConfig,     // configuration packets of random bytes
    HugeClipboard,     // a clipboard device message announcing 0xFFFFFFFF bytes
    HalfHandshake,     // 30 of the 64 device name bytes, then silence
    UnterminatedName,  // a device name of 64 bytes without a zero byte
    UnknownCodec,      // the codec id "av01"
};

// "zero-length", "huge-length", "byte-by-byte", "tiny-packets", "huge-frame",
// "garbage-config", "huge-clipboard", "half-handshake", "unterminated-name",
// "unknown-codec"; "off" disarms.
std::optional<HostileMode> parseHostileMode(std::string_view name);
std::string_view hostileModeName(HostileMode mode);
// Every name, comma-separated, for messages.
std::string hostileModeNames();

// Modes that replace the whole stream with a short script (hostileScript),
// after which the server only waits for the PC to hang up.
bool isScriptedMode(HostileMode mode);

// Wire content of the modes, written by hand as the stream format defines it.
inline constexpr uint32_t kHugeLength = 0xFFFFFFFF;
inline constexpr uint32_t kHugeFrameSide = 65535;
inline constexpr std::size_t kHalfHandshakeBytes = 30;
// "av01" -> 61 76 30 31: a codec the PC never asks for.
inline constexpr uint32_t kUnknownCodecId = 0x61763031;
inline constexpr int kTinyPacketCount = 1'000'000;
// Tiny packets carry one zero byte each: 12-byte header + 1.
inline constexpr std::size_t kTinyPacketSize = kPacketHeaderSize + 1;

// The bytes a scripted mode writes on the video socket after the ready
// byte. deviceName is the phone's model, size the real video size.
//   half-handshake: the first 30 bytes of the device name block
//   unknown-codec:  device name block, 61 76 30 31
//   zero-length:    device name block, codec id, session packet,
//                   00 00 00 00 00 00 00 00  00 00 00 00
//   huge-length:    device name block, codec id, session packet,
//                   00 00 00 00 00 00 00 00  FF FF FF FF, then 16 bytes 0xAB
std::vector<uint8_t> hostileScript(HostileMode mode, std::string_view deviceName, uint32_t codecId,
                                   uint32_t width, uint32_t height);

// 64 bytes without a zero: the model repeated, e.g. "Pixel_SimPixel_Sim…".
DeviceNameBlock unterminatedDeviceName(std::string_view model);

// The same random bytes every time (a fixed seed), 64 of them.
std::vector<uint8_t> garbageConfig();

// Clipboard device message announcing 0xFFFFFFFF bytes, followed by only
// four: 00 FF FF FF FF 41 41 41 41.
std::vector<uint8_t> hugeClipboardMessage();

// Writes `count` media packets of one zero byte each, all at ptsMicros, in
// large writes. False once the PC is gone.
bool writeTinyPackets(int fd, int count, int64_t ptsMicros);

// Blocks until the PC closes the socket (or it is shut down): a phone that
// said what it wanted and now stays silent.
void waitForHangUp(int fd);

// Sits between the video server and its socket and passes every byte on in
// a write of its own, waiting until the byte left the socket before the
// next, so the PC reads the stream one byte at a time.
class ByteDrip {
  public:
    explicit ByteDrip(int socket);
    ~ByteDrip();  // shuts its pipe down and joins
    ByteDrip(const ByteDrip&) = delete;
    ByteDrip& operator=(const ByteDrip&) = delete;

    // Where the server writes instead of the socket; invalid if none could
    // be made.
    int input() const { return input_.get(); }

  private:
    void run();

    int socket_;
    platform::UniqueFd input_, output_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace zelvo::sim
