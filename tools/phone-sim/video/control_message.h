#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace zelvo::sim {

// Control messages the PC sends on the control socket, all numbers big-endian,
// one type byte first. Each struct names the message's fields in wire order.

// Type 0, 14 bytes. Key down of KEYCODE_A (29), no repeat, shift (1):
//   00 00 00 00 00 1d 00 00 00 00 00 00 00 01
struct KeyMessage {
    uint8_t action = 0;  // 0 down, 1 up
    int32_t keyCode = 0;
    int32_t repeat = 0;
    int32_t metaState = 0;
};
// Type 1, 5 + length bytes. "hi": 01 00 00 00 02 68 69
struct TextMessage {
    std::string text;
};
// Type 2, 32 bytes. Finger 1 down at (100, 200) of a 360x800 frame:
//   02 00 | 00 00 00 00 00 00 00 01 | 00 00 00 64 | 00 00 00 c8 | 01 68 | 03 20 |
//   ff ff | 00 00 00 00 | 00 00 00 00
struct TouchMessage {
    uint8_t action = 0;  // 0 down, 1 up, 2 move
    uint64_t pointerId = 0;
    int32_t x = 0;
    int32_t y = 0;
    uint16_t frameWidth = 0;
    uint16_t frameHeight = 0;
    uint16_t pressure = 0;
    int32_t actionButton = 0;
    int32_t buttons = 0;
};
// Type 3, 21 bytes. At (10, 20) of 360x800, vertical -16384 (half a step down):
//   03 00 00 00 0a 00 00 00 14 01 68 03 20 00 00 c0 00 00 00 00 00
struct ScrollMessage {
    int32_t x = 0;
    int32_t y = 0;
    uint16_t frameWidth = 0;
    uint16_t frameHeight = 0;
    int16_t horizontal = 0;  // fixed point: 0x8000 is 16 scroll steps
    int16_t vertical = 0;
    int32_t buttons = 0;
};
// Type 4, 2 bytes: 04 00 (down), 04 01 (up).
struct BackOrScreenOnMessage {
    uint8_t action = 0;
};
// Type 8, 2 bytes: 08 01 (copy), 08 02 (cut).
struct GetClipboardMessage {
    uint8_t copyKey = 0;
};
// Type 9, 14 + length bytes. Set and paste "ok":
//   09 00 00 00 00 00 00 00 00 01 00 00 00 02 6f 6b
struct SetClipboardMessage {
    uint64_t sequence = 0;
    bool paste = false;
    std::string text;
};
// Type 10, 2 bytes: 0a 00 (off), 0a 01 (on).
struct SetDisplayPowerMessage {
    bool on = true;
};
// Type 11, 1 byte: 0b.
struct RotateDeviceMessage {};
// Type 17, 1 byte: 11.
struct ResetVideoMessage {};

using ControlMessage = std::variant<KeyMessage, TextMessage, TouchMessage, ScrollMessage,
                                    BackOrScreenOnMessage, GetClipboardMessage, SetClipboardMessage,
                                    SetDisplayPowerMessage, RotateDeviceMessage, ResetVideoMessage>;

// Texts longer than this (text and set-clipboard messages) are refused.
inline constexpr uint32_t kMaxControlTextLength = 262144;

struct DecodeResult {
    enum class Status { Complete, NeedMore, Invalid };
    Status status = Status::NeedMore;
    size_t consumed = 0;     // bytes of the message when Complete
    ControlMessage message;  // valid when Complete
    std::string error;       // why, when Invalid
};

// Decodes the message at the start of bytes.
DecodeResult decodeControlMessage(std::span<const uint8_t> bytes);

// One field of a logged event; numbers, texts or flags.
struct LogField {
    std::string key;
    std::variant<int64_t, std::string, bool> value;
};
struct LogEvent {
    std::string type;  // "control", "server", ...
    std::vector<LogField> fields;
};

// The message with its decoded fields, e.g. type "control" with
// msg="touch", action=0, pointer=1, x=100, y=200, width=360, height=800, ...
LogEvent describeControlMessage(const ControlMessage& message);

// One JSON object: {"type":"control","msg":"text","text":"hi"}.
std::string toJson(const LogEvent& event);

}  // namespace zelvo::sim
