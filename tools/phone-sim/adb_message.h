#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::sim {

// The adb device protocol's message: a 24-byte little-endian header (command,
// arg0, arg1, payload length, payload sum, command ^ 0xFFFFFFFF) and a payload.
// Commands are their four ASCII letters read as a little-endian word.

inline constexpr uint32_t kCnxn = 0x4e584e43;  // "CNXN": CNXN(version, maxdata, "device::...")
inline constexpr uint32_t kAuth =
    0x48545541;  // "AUTH": AUTH(1 token | 2 signature | 3 key, 0, bytes)
inline constexpr uint32_t kOpen = 0x4e45504f;  // "OPEN": OPEN(host id, 0, "shell,v2,raw:ls\0")
inline constexpr uint32_t kOkay = 0x59414b4f;  // "OKAY": OKAY(our id, host id, "")
inline constexpr uint32_t kWrte = 0x45545257;  // "WRTE": WRTE(sender id, receiver id, bytes)
inline constexpr uint32_t kClse = 0x45534c43;  // "CLSE": CLSE(sender id or 0, receiver id, "")
inline constexpr uint32_t kStls = 0x534c5453;  // "STLS": STLS(kStlsVersion, 0, ""), then TLS

// Protocol version that needs no payload sum: CNXN(0x01000001, ...).
inline constexpr uint32_t kVersion = 0x01000001;
// Largest payload we accept and announce: CNXN(kVersion, 262144, ...).
inline constexpr uint32_t kMaxPayload = 256 * 1024;

// The TLS upgrade's only version.
inline constexpr uint32_t kStlsVersion = 0x01000000;

// AUTH arg0 values: a 20-byte token to sign, a signature, a public key.
inline constexpr uint32_t kAuthToken = 1;
inline constexpr uint32_t kAuthSignature = 2;
inline constexpr uint32_t kAuthPublicKey = 3;

inline constexpr std::size_t kHeaderSize = 24;

struct AdbMessage {
    uint32_t command = 0;
    uint32_t arg0 = 0;
    uint32_t arg1 = 0;
    std::string payload;
};

struct AdbHeader {
    uint32_t command = 0;
    uint32_t arg0 = 0;
    uint32_t arg1 = 0;
    uint32_t length = 0;
};

// The message as bytes, header then payload (payload sum included, which
// hosts of every version accept).
std::string encodeMessage(const AdbMessage& message);

// A header from 24 bytes: nothing when the magic word does not match the
// command, the command is unknown or the length exceeds kMaxPayload.
std::optional<AdbHeader> parseHeader(std::string_view bytes);

// Reads one whole message from a blocking socket: nothing on a short read or
// a header parseHeader() refuses.
std::optional<AdbMessage> readMessage(int fd);

// "OPEN" for logs; unknown words as hex.
std::string commandName(uint32_t command);

}  // namespace zelvo::sim
