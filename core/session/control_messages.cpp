#include "core/session/control_messages.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/platform/big_endian.h"
#include "core/platform/socket.h"

namespace zelvo {

namespace {

// Appends big-endian fields to a message whose final size is known up front.
class MessageWriter {
  public:
    MessageWriter(uint8_t type, std::size_t totalSize) {
        bytes_.reserve(totalSize);
        bytes_.push_back(type);
    }

    MessageWriter& u8(uint8_t value) {
        bytes_.push_back(value);
        return *this;
    }
    MessageWriter& u16(uint16_t value) { return bigEndian(value); }
    MessageWriter& u32(uint32_t value) { return bigEndian(value); }
    MessageWriter& u64(uint64_t value) { return bigEndian(value); }
    MessageWriter& i16(int16_t value) { return u16(static_cast<uint16_t>(value)); }
    MessageWriter& i32(int32_t value) { return u32(static_cast<uint32_t>(value)); }
    MessageWriter& text(std::string_view utf8) {
        bytes_.insert(bytes_.end(), utf8.begin(), utf8.end());
        return *this;
    }

    ControlMessage take() { return std::move(bytes_); }

  private:
    template <class T>
    MessageWriter& bigEndian(T value) {
        appendBigEndian(bytes_, value);
        return *this;
    }

    ControlMessage bytes_;
};

// Reads and throws away size bytes through a small fixed buffer.
bool discard(int fd, std::size_t size) {
    std::array<uint8_t, 4096> sink{};
    while (size > 0) {
        const std::size_t chunk = std::min(size, sink.size());
        if (!platform::recvExact(fd, sink.data(), chunk))
            return false;
        size -= chunk;
    }
    return true;
}

std::optional<DeviceMessage> readClipboard(int fd) {
    std::array<uint8_t, 4> header{};
    if (!platform::recvExact(fd, header.data(), header.size()))
        return std::nullopt;
    const uint32_t length = readBigEndian<uint32_t>(header.data());
    // Checked before allocating: the length comes straight from the phone.
    if (length > control::kMaxDeviceClipboardText)
        return std::nullopt;
    DeviceMessage message{DeviceMessage::Kind::Clipboard, std::string(length, '\0')};
    if (!platform::recvExact(fd, message.clipboardText.data(), length))
        return std::nullopt;
    return message;
}

std::optional<DeviceMessage> readHidOutput(int fd) {
    std::array<uint8_t, 4> header{};  // uint16 id, uint16 size
    if (!platform::recvExact(fd, header.data(), header.size()))
        return std::nullopt;
    if (!discard(fd, readBigEndian<uint16_t>(header.data() + 2)))
        return std::nullopt;
    return DeviceMessage{};
}

}  // namespace

ControlMessage encodeKeyEvent(KeyAction action, int32_t keyCode, int32_t repeat,
                              int32_t metaState) {
    return MessageWriter(control::kTypeKeyEvent, 14)
        .u8(static_cast<uint8_t>(action))
        .i32(keyCode)
        .i32(repeat)
        .i32(metaState)
        .take();
}

ControlMessage encodeText(std::string_view utf8) {
    return MessageWriter(control::kTypeText, 5 + utf8.size())
        .u32(static_cast<uint32_t>(utf8.size()))
        .text(utf8)
        .take();
}

ControlMessage encodeTouchEvent(TouchAction action, uint64_t pointerId, int32_t x, int32_t y,
                                uint16_t frameWidth, uint16_t frameHeight) {
    const uint16_t pressure = action == TouchAction::Up ? 0x0000 : 0xFFFF;
    return MessageWriter(control::kTypeTouchEvent, 32)
        .u8(static_cast<uint8_t>(action))
        .u64(pointerId)
        .i32(x)
        .i32(y)
        .u16(frameWidth)
        .u16(frameHeight)
        .u16(pressure)
        .i32(0)  // action button
        .i32(0)  // buttons
        .take();
}

int16_t scrollFixedPoint(float amount) {
    if (std::isnan(amount))
        return 0;
    const double unit = std::clamp(static_cast<double>(amount) / 16.0, -1.0, 1.0);
    // +1.0 would be 32768, one past the int16 range; -1.0 fits as -32768.
    const long scaled = std::lround(unit * 32768.0);
    return static_cast<int16_t>(std::min(scaled, 32767L));
}

ControlMessage encodeScrollEvent(int32_t x, int32_t y, uint16_t frameWidth, uint16_t frameHeight,
                                 float horizontal, float vertical) {
    return MessageWriter(control::kTypeScrollEvent, 21)
        .i32(x)
        .i32(y)
        .u16(frameWidth)
        .u16(frameHeight)
        .i16(scrollFixedPoint(horizontal))
        .i16(scrollFixedPoint(vertical))
        .i32(0)  // buttons
        .take();
}

ControlMessage encodeBackOrScreenOn(KeyAction action) {
    return MessageWriter(control::kTypeBackOrScreenOn, 2).u8(static_cast<uint8_t>(action)).take();
}

ControlMessage encodeGetClipboard(bool cut) {
    const uint8_t copyKey = cut ? 2 : 1;
    return MessageWriter(control::kTypeGetClipboard, 2).u8(copyKey).take();
}

std::optional<ControlMessage> encodeSetClipboard(std::string_view utf8, bool paste) {
    if (utf8.size() > control::kMaxSetClipboardText)
        return std::nullopt;
    return MessageWriter(control::kTypeSetClipboard, 14 + utf8.size())
        .u64(0)  // sequence, always 0
        .u8(paste ? 1 : 0)
        .u32(static_cast<uint32_t>(utf8.size()))
        .text(utf8)
        .take();
}

ControlMessage encodeSetDisplayPower(bool on) {
    return MessageWriter(control::kTypeSetDisplayPower, 2).u8(on ? 1 : 0).take();
}

ControlMessage encodeRotateDevice() {
    return MessageWriter(control::kTypeRotateDevice, 1).take();
}

ControlMessage encodeResetVideo() {
    return MessageWriter(control::kTypeResetVideo, 1).take();
}

std::optional<DeviceMessage> readDeviceMessage(int fd) {
    uint8_t type = 0;
    if (!platform::recvExact(fd, &type, 1))
        return std::nullopt;
    switch (type) {
        case control::kDeviceClipboard:
            return readClipboard(fd);
        case control::kDeviceAckClipboard:
            if (!discard(fd, 8))
                return std::nullopt;  // uint64 sequence
            return DeviceMessage{};
        case control::kDeviceHidOutput:
            return readHidOutput(fd);
        default:
            return std::nullopt;  // unknown framing: the rest cannot be parsed
    }
}

}  // namespace zelvo
