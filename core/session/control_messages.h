#pragma once

// Messages exchanged with the phone-side server over the control socket.
// Every message starts with one type byte; all numbers are big-endian.
// The encoders below are pure: they build the exact bytes of one message.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo {

// One encoded message, ready to be written to the control socket.
using ControlMessage = std::vector<uint8_t>;

namespace control {

// Type bytes of the messages sent to the phone.
inline constexpr uint8_t kTypeKeyEvent = 0;
inline constexpr uint8_t kTypeText = 1;
inline constexpr uint8_t kTypeTouchEvent = 2;
inline constexpr uint8_t kTypeScrollEvent = 3;
inline constexpr uint8_t kTypeBackOrScreenOn = 4;
inline constexpr uint8_t kTypeGetClipboard = 8;
inline constexpr uint8_t kTypeSetClipboard = 9;
inline constexpr uint8_t kTypeSetDisplayPower = 10;
inline constexpr uint8_t kTypeRotateDevice = 11;
inline constexpr uint8_t kTypeResetVideo = 17;

// Type bytes of the messages the phone sends back.
inline constexpr uint8_t kDeviceClipboard = 0;
inline constexpr uint8_t kDeviceAckClipboard = 1;
inline constexpr uint8_t kDeviceHidOutput = 2;

// The longest text a set-clipboard message may carry: with its 14-byte
// header the message is then exactly 262144 bytes, the server's limit.
inline constexpr std::size_t kMaxSetClipboardText = 262130;
// The longest clipboard text the phone may announce; anything longer is
// treated as a broken stream.
inline constexpr std::size_t kMaxDeviceClipboardText = 262144;

// Android pointer ids used for mouse-driven touches.
inline constexpr uint64_t kPointerGenericFinger = 0xFFFFFFFFFFFFFFFEULL;  // -2
inline constexpr uint64_t kPointerVirtualFinger = 0xFFFFFFFFFFFFFFFDULL;  // -3

}  // namespace control

enum class KeyAction : uint8_t { Down = 0, Up = 1 };

// Android motion actions the PC sends.
enum class TouchAction : uint8_t { Down = 0, Up = 1, Move = 2 };

// Key event, 14 bytes: type, action, key code, repeat count, meta state.
// Home down with Ctrl held (key 3, repeat 0, meta 0x3000):
//   00 | 00 | 00 00 00 03 | 00 00 00 00 | 00 00 30 00
ControlMessage encodeKeyEvent(KeyAction action, int32_t keyCode, int32_t repeat, int32_t metaState);

// Text, 5 + length bytes: type, uint32 byte length, UTF-8 bytes.
// "hé": 01 | 00 00 00 03 | 68 C3 A9
ControlMessage encodeText(std::string_view utf8);

// Touch event, 32 bytes: type, action, uint64 pointer id, int32 x, int32 y,
// uint16 frame width, uint16 frame height, uint16 pressure (0xFFFF, or 0 for
// an up), int32 action button (0), int32 buttons (0).
// Generic finger down at (100, 200) on a 1080x2340 frame:
//   02 | 00 | FF FF FF FF FF FF FF FE | 00 00 00 64 | 00 00 00 C8 | 04 38 | 09 24
//   | FF FF | 00 00 00 00 | 00 00 00 00
ControlMessage encodeTouchEvent(TouchAction action, uint64_t pointerId, int32_t x, int32_t y,
                                uint16_t frameWidth, uint16_t frameHeight);

// A scroll amount in steps as the server's signed 16-bit fixed point:
// amount / 16, clamped to [-1, 1], times 32768, rounded to nearest, capped at
// 32767 (so 1 -> 2048, 16 -> 32767, -16 -> -32768). NaN encodes as 0.
int16_t scrollFixedPoint(float amount);

// Scroll event, 21 bytes: type, int32 x, int32 y, uint16 frame width,
// uint16 frame height, int16 horizontal, int16 vertical (fixed point, see
// scrollFixedPoint), int32 buttons (0).
// One step down at (10, 20) on a 1080x2340 frame (vertical -1 -> -2048):
//   03 | 00 00 00 0A | 00 00 00 14 | 04 38 | 09 24 | 00 00 | F8 00 | 00 00 00 00
ControlMessage encodeScrollEvent(int32_t x, int32_t y, uint16_t frameWidth, uint16_t frameHeight,
                                 float horizontal, float vertical);

// Back or screen on, 2 bytes: type, action (0 down, 1 up). Down: 04 | 00
ControlMessage encodeBackOrScreenOn(KeyAction action);

// Get clipboard, 2 bytes: type, copy key (1 copy, 2 cut). Cut: 08 | 02
ControlMessage encodeGetClipboard(bool cut);

// Set clipboard, 14 + length bytes: type, uint64 sequence (always 0), paste
// flag, uint32 byte length, UTF-8 bytes. Empty when the text is longer than
// kMaxSetClipboardText. "hola", pasted:
//   09 | 00 00 00 00 00 00 00 00 | 01 | 00 00 00 04 | 68 6F 6C 61
std::optional<ControlMessage> encodeSetClipboard(std::string_view utf8, bool paste);

// Set display power, 2 bytes: type, on (1) or off (0). Off: 0A | 00
ControlMessage encodeSetDisplayPower(bool on);

// Rotate device, 1 byte: 0B
ControlMessage encodeRotateDevice();

// Reset video (asks for a fresh configuration and key frame), 1 byte: 11
ControlMessage encodeResetVideo();

// One message read from the phone. Only clipboard texts matter to the PC;
// acknowledgements and HID output are consumed and reported as Ignored.
struct DeviceMessage {
    enum class Kind : uint8_t { Clipboard, Ignored };
    Kind kind = Kind::Ignored;
    std::string clipboardText;  // set for Kind::Clipboard
};

// Reads exactly one device message from a blocking socket:
//   clipboard: 00 | uint32 length | UTF-8 text   e.g. 00 | 00 00 00 02 | 6F 6B
//   clipboard acknowledgement: 01 | uint64 sequence
//   HID output: 02 | uint16 id | uint16 size | size bytes
// Returns nothing when the stream must end: a short read, an unknown type, or
// a clipboard length above kMaxDeviceClipboardText (checked before any
// allocation, so a hostile length costs nothing).
std::optional<DeviceMessage> readDeviceMessage(int fd);

}  // namespace zelvo
