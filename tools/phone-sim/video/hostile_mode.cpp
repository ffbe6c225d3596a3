#include "tools/phone-sim/video/hostile_mode.h"

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <array>
#include <chrono>
#include <random>

#include "tools/phone-sim/video/fd_io.h"

namespace zelvo::sim {

namespace {

struct NamedMode {
    HostileMode mode;
    std::string_view name;
};

constexpr std::array kModes{
    NamedMode{HostileMode::Off, "off"},
    NamedMode{HostileMode::ZeroLength, "zero-length"},
    NamedMode{HostileMode::HugeLength, "huge-length"},
    NamedMode{HostileMode::ByteByByte, "byte-by-byte"},
    NamedMode{HostileMode::TinyPackets, "tiny-packets"},
    NamedMode{HostileMode::HugeFrame, "huge-frame"},
    NamedMode{HostileMode::GarbageConfig, "garbage-config"},
    NamedMode{HostileMode::HugeClipboard, "huge-clipboard"},
    NamedMode{HostileMode::HalfHandshake, "half-handshake"},
    NamedMode{HostileMode::UnterminatedName, "unterminated-name"},
    NamedMode{HostileMode::UnknownCodec, "unknown-codec"},
};

constexpr uint32_t kGarbageSeed = 19;
constexpr std::size_t kGarbageSize = 64;
// Bytes after the huge length: a phone that starts sending what it announced.
constexpr std::size_t kHugeLengthTail = 16;
constexpr std::size_t kTinyPacketsPerWrite = 4096;

// Shut down here or hung up by the peer.
bool hungUp(int fd) {
    pollfd state{fd, 0, 0};
    return ::poll(&state, 1, 0) > 0 && (state.revents & (POLLHUP | POLLERR)) != 0;
}

template <class Bytes>
void append(std::vector<uint8_t>& out, const Bytes& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace

std::optional<HostileMode> parseHostileMode(std::string_view name) {
    for (const NamedMode& named : kModes) {
        if (named.name == name)
            return named.mode;
    }
    return std::nullopt;
}

std::string_view hostileModeName(HostileMode mode) {
    for (const NamedMode& named : kModes) {
        if (named.mode == mode)
            return named.name;
    }
    return {};
}

std::string hostileModeNames() {
    std::string names;
    for (const NamedMode& named : kModes) {
        if (!names.empty())
            names += ", ";
        names += named.name;
    }
    return names;
}

bool isScriptedMode(HostileMode mode) {
    return mode == HostileMode::ZeroLength || mode == HostileMode::HugeLength ||
           mode == HostileMode::HalfHandshake || mode == HostileMode::UnknownCodec;
}

std::vector<uint8_t> hostileScript(HostileMode mode, std::string_view deviceName, uint32_t codecId,
                                   uint32_t width, uint32_t height) {
    std::vector<uint8_t> script;
    const DeviceNameBlock name = encodeDeviceName(deviceName);
    if (mode == HostileMode::HalfHandshake) {
        script.assign(name.begin(), name.begin() + kHalfHandshakeBytes);
        return script;
    }
    append(script, name);
    if (mode == HostileMode::UnknownCodec) {
        append(script, encodeCodecId(kUnknownCodecId));
        return script;
    }
    append(script, encodeCodecId(codecId));
    append(script, encodeSessionPacket(width, height));
    const uint32_t length = mode == HostileMode::HugeLength ? kHugeLength : 0;
    append(script, encodeMediaHeader(0, false, false, length));
    if (mode == HostileMode::HugeLength)
        script.insert(script.end(), kHugeLengthTail, 0xAB);
    return script;
}

DeviceNameBlock unterminatedDeviceName(std::string_view model) {
    DeviceNameBlock block{};
    const std::string_view filler = model.empty() ? std::string_view("x") : model;
    for (std::size_t i = 0; i < block.size(); ++i) {
        const auto byte = static_cast<uint8_t>(filler[i % filler.size()]);
        block[i] = byte == 0 ? 'x' : byte;
    }
    return block;
}

std::vector<uint8_t> garbageConfig() {
    std::mt19937 random(kGarbageSeed);
    std::vector<uint8_t> bytes(kGarbageSize);
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(random());
    return bytes;
}

std::vector<uint8_t> hugeClipboardMessage() {
    std::vector<uint8_t> message{kDeviceMessageClipboard, 0xFF, 0xFF, 0xFF, 0xFF};
    message.insert(message.end(), 4, 'A');
    return message;
}

bool writeTinyPackets(int fd, int count, int64_t ptsMicros) {
    std::vector<uint8_t> batch;
    batch.reserve(kTinyPacketsPerWrite * kTinyPacketSize);
    for (int i = 0; i < count; ++i) {
        append(batch, encodeMediaHeader(ptsMicros, false, false, 1));
        batch.push_back(0);
        if (batch.size() >= kTinyPacketsPerWrite * kTinyPacketSize || i + 1 == count) {
            if (!writeAll(fd, batch))
                return false;
            batch.clear();
        }
    }
    return true;
}

void waitForHangUp(int fd) {
    std::array<uint8_t, 256> ignored{};
    while (readSome(fd, ignored) > 0) {
    }
}

ByteDrip::ByteDrip(int socket) : socket_(socket) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return;
    input_.reset(pair[0]);
    output_.reset(pair[1]);
    thread_ = std::thread([this] {
        nameThisThread("sim-drip");
        run();
    });
}

ByteDrip::~ByteDrip() {
    stopping_ = true;
    if (output_)
        ::shutdown(output_.get(), SHUT_RDWR);
    if (thread_.joinable())
        thread_.join();
}

void ByteDrip::run() {
    using namespace std::chrono_literals;
    uint8_t byte = 0;
    while (!stopping_ && readSome(output_.get(), std::span(&byte, 1)) == 1) {
        if (!writeAll(socket_, std::span(&byte, 1)))
            break;
        // The socket is a local pair: its queue is empty once the other side
        // (adb's stream) has taken the byte.
        int queued = 0;
        while (!stopping_ && !hungUp(socket_) && ::ioctl(socket_, SIOCOUTQ, &queued) == 0 &&
               queued > 0)
            std::this_thread::sleep_for(20us);
    }
    // The PC left or the server stopped: the server's next write fails.
    ::shutdown(output_.get(), SHUT_RDWR);
}

}  // namespace zelvo::sim
