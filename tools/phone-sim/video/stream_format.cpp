#include "tools/phone-sim/video/stream_format.h"

#include <algorithm>

#include "tools/phone-sim/video/fd_io.h"

namespace zelvo::sim {

namespace {

void putBe32(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

void putBe64(uint8_t* out, uint64_t value) {
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<uint8_t>(value >> (56 - 8 * i));
}

}  // namespace

DeviceNameBlock encodeDeviceName(std::string_view name) {
    DeviceNameBlock block{};
    size_t length = std::min(name.size(), kDeviceNameSize - 1);
    // Back up over UTF-8 continuation bytes so no character is cut in half.
    if (length < name.size()) {
        while (length > 0 && (static_cast<uint8_t>(name[length]) & 0xC0) == 0x80)
            --length;
    }
    std::copy_n(name.begin(), length, block.begin());
    return block;
}

std::array<uint8_t, 4> encodeCodecId(uint32_t codecId) {
    std::array<uint8_t, 4> bytes{};
    putBe32(bytes.data(), codecId);
    return bytes;
}

PacketHeader encodeSessionPacket(uint32_t width, uint32_t height) {
    PacketHeader header{};
    putBe32(header.data(), static_cast<uint32_t>(kPacketFlagSession >> 32));
    putBe32(header.data() + 4, width);
    putBe32(header.data() + 8, height);
    return header;
}

PacketHeader encodeMediaHeader(int64_t ptsMicros, bool config, bool keyFrame, uint32_t length) {
    uint64_t word = static_cast<uint64_t>(std::max<int64_t>(ptsMicros, 0)) & kPacketPtsMask;
    if (config)
        word |= kPacketFlagConfig;
    if (keyFrame)
        word |= kPacketFlagKeyFrame;
    PacketHeader header{};
    putBe64(header.data(), word);
    putBe32(header.data() + 8, length);
    return header;
}

std::vector<uint8_t> encodeClipboardMessage(std::string_view text) {
    std::vector<uint8_t> message(5 + text.size());
    message[0] = kDeviceMessageClipboard;
    putBe32(message.data() + 1, static_cast<uint32_t>(text.size()));
    std::copy(text.begin(), text.end(), message.begin() + 5);
    return message;
}

std::array<uint8_t, 9> encodeClipboardAck(uint64_t sequence) {
    std::array<uint8_t, 9> message{};
    message[0] = kDeviceMessageAckClipboard;
    putBe64(message.data() + 1, sequence);
    return message;
}

bool PacketWriter::writeSession(uint32_t width, uint32_t height) {
    return write(encodeSessionPacket(width, height), {});
}

bool PacketWriter::writeConfig(std::span<const uint8_t> payload) {
    return write(encodeMediaHeader(0, true, false, static_cast<uint32_t>(payload.size())), payload);
}

bool PacketWriter::writeMedia(int64_t ptsMicros, bool keyFrame, std::span<const uint8_t> payload) {
    return write(
        encodeMediaHeader(ptsMicros, false, keyFrame, static_cast<uint32_t>(payload.size())),
        payload);
}

bool PacketWriter::write(const PacketHeader& header, std::span<const uint8_t> payload) {
    if (gate_ && !gate_())
        return false;
    // One write per packet: header and payload leave together.
    buffer_.assign(header.begin(), header.end());
    buffer_.insert(buffer_.end(), payload.begin(), payload.end());
    return writeAll(fd_, buffer_);
}

bool DeviceMessageWriter::sendClipboard(std::string_view text) {
    std::vector<uint8_t> message = encodeClipboardMessage(text);
    std::lock_guard lock(mutex_);
    return writeAll(fd_, message);
}

bool DeviceMessageWriter::sendClipboardAck(uint64_t sequence) {
    auto message = encodeClipboardAck(sequence);
    std::lock_guard lock(mutex_);
    return writeAll(fd_, message);
}

bool DeviceMessageWriter::sendRaw(std::span<const uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    return writeAll(fd_, bytes);
}

}  // namespace zelvo::sim
