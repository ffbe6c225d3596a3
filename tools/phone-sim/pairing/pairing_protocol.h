#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

// The phone side of adb's wireless-debugging pairing, built on BoringSSL (the
// one library with the SPAKE2 exchange adb uses). Kept in a program of its own
// so BoringSSL never shares a process with the OpenSSL that FFmpeg brings.
namespace zelvo::sim::pairing {

// Frames on the TLS stream: version, type, then the payload's length (big-endian).
constexpr uint8_t kHeaderVersion = 1;
enum class PacketType : uint8_t { spake2Message = 0, peerInfo = 1 };
constexpr size_t kHeaderSize = 6;
// What each side tells the other once the keys agree: a type byte, then text.
constexpr size_t kPeerInfoSize = 8192;
enum class PeerInfoType : uint8_t { adbPublicKey = 0, deviceGuid = 1 };

struct Paired {
    std::string adbKey;  // the computer's adb public key, as adb writes it
};
struct Refused {
    std::string reason;
};
using Outcome = std::variant<Paired, Refused>;

// Runs one pairing on the connected socket `fd` with `password` (the six
// digits, or the QR text's password), telling the computer `guid`. `keep`
// stores the computer's key before the computer learns that it paired (so it
// may connect at once); false from it refuses the pairing.
Outcome pairAsPhone(int fd, std::string_view password, std::string_view guid,
                    const std::function<bool(const std::string& adbKey)>& keep);

}  // namespace zelvo::sim::pairing
