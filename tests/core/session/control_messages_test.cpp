#include "core/session/control_messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>

#include "core/platform/socket.h"
#include "tests/core/session/control_test_support.h"

namespace zelvo {
namespace {

using test::hexBytes;

struct EncoderCase {
    const char* name;
    ControlMessage bytes;
    const char* expectedHex;
};

TEST(ControlMessages, EncodersProduceExactBytes) {
    const EncoderCase cases[] = {
        {"key down Home, Ctrl", encodeKeyEvent(KeyAction::Down, 3, 0, 0x3000),
         "00 00 00000003 00000000 00003000"},
        {"key up app switch, repeat 2, Ctrl+Shift", encodeKeyEvent(KeyAction::Up, 187, 2, 0x3041),
         "00 01 000000BB 00000002 00003041"},
        {"text UTF-8", encodeText("h\xC3\xA9"), "01 00000003 68C3A9"},
        {"text empty", encodeText(""), "01 00000000"},
        {"touch down, generic finger",
         encodeTouchEvent(TouchAction::Down, control::kPointerGenericFinger, 100, 200, 1080, 2340),
         "02 00 FFFFFFFFFFFFFFFE 00000064 000000C8 0438 0924 FFFF 00000000 00000000"},
        {"touch move, virtual finger",
         encodeTouchEvent(TouchAction::Move, control::kPointerVirtualFinger, 979, 2139, 1080, 2340),
         "02 02 FFFFFFFFFFFFFFFD 000003D3 0000085B 0438 0924 FFFF 00000000 00000000"},
        {"touch up has zero pressure", encodeTouchEvent(TouchAction::Up, 1, 0, 0, 720, 1600),
         "02 01 0000000000000001 00000000 00000000 02D0 0640 0000 00000000 00000000"},
        {"scroll one step down", encodeScrollEvent(10, 20, 1080, 2340, 0.0f, -1.0f),
         "03 0000000A 00000014 0438 0924 0000 F800 00000000"},
        {"scroll half step right, saturated up", encodeScrollEvent(-1, 0, 1080, 2340, 0.5f, 16.0f),
         "03 FFFFFFFF 00000000 0438 0924 0400 7FFF 00000000"},
        {"back or screen on, down", encodeBackOrScreenOn(KeyAction::Down), "04 00"},
        {"back or screen on, up", encodeBackOrScreenOn(KeyAction::Up), "04 01"},
        {"get clipboard, copy", encodeGetClipboard(false), "08 01"},
        {"get clipboard, cut", encodeGetClipboard(true), "08 02"},
        {"set clipboard and paste", encodeSetClipboard("hola", true).value(),
         "09 0000000000000000 01 00000004 686F6C61"},
        {"set clipboard empty, no paste", encodeSetClipboard("", false).value(),
         "09 0000000000000000 00 00000000"},
        {"display power on", encodeSetDisplayPower(true), "0A 01"},
        {"display power off", encodeSetDisplayPower(false), "0A 00"},
        {"rotate device", encodeRotateDevice(), "0B"},
        {"reset video", encodeResetVideo(), "11"},
    };
    for (const EncoderCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.bytes, hexBytes(c.expectedHex));
    }
}

TEST(ControlMessages, ScrollAmountFixedPoint) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float amount;
        int16_t expected;
    } cases[] = {
        {0.0f, 0},       {0.5f, 1024},      {1.0f, 2048},     {16.0f, 32767},     {1000.0f, 32767},
        {inf, 32767},    {-8.0f, -16384},   {-16.0f, -32768}, {-1000.0f, -32768}, {-inf, -32768},
        {1.0f / 3, 683}, {-1.0f / 3, -683}, {nan, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(scrollFixedPoint(c.amount), c.expected);
    }
}

TEST(ControlMessages, SetClipboardTakesAtMostTheServerLimit) {
    const std::optional<ControlMessage> largest =
        encodeSetClipboard(std::string(control::kMaxSetClipboardText, 'a'), false);
    ASSERT_TRUE(largest.has_value());
    EXPECT_EQ(largest->size(), 262144u);
    const ControlMessage header(largest->begin(), largest->begin() + 14);
    EXPECT_EQ(header, hexBytes("09 0000000000000000 00 0003FFF2"));
    EXPECT_EQ(largest->back(), 'a');

    EXPECT_FALSE(encodeSetClipboard(std::string(262131, 'a'), true).has_value());
}

// What readDeviceMessage made of a stream, message by message, until it said
// the stream ends.
std::vector<std::string> readAll(std::vector<uint8_t> stream) {
    test::SocketPair pair = test::makeSocketPair();
    std::thread phone([&] {
        platform::sendAll(pair.peer.get(), stream);
        pair.peer.reset();  // end of stream after the bytes
    });
    std::vector<std::string> seen;
    while (std::optional<DeviceMessage> message = readDeviceMessage(pair.ours.get())) {
        seen.push_back(message->kind == DeviceMessage::Kind::Clipboard
                           ? "clip:" + message->clipboardText
                           : "ignored");
    }
    pair.ours.reset();  // unblocks the phone when the reader stopped early
    phone.join();
    return seen;
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<uint8_t> repeated(std::size_t count, uint8_t byte) {
    return std::vector<uint8_t>(count, byte);
}

TEST(ControlMessages, ReadsDeviceMessagesUntilTheStreamEnds) {
    const std::vector<uint8_t> clipOk = hexBytes("00 00000002 6F6B");
    const std::string limitText(control::kMaxDeviceClipboardText, 'a');
    const struct {
        const char* name;
        std::vector<uint8_t> stream;
        std::vector<std::string> expected;
    } cases[] = {
        {"nothing", {}, {}},
        {"acknowledgement skipped",
         hexBytes("01 0000000000000007") + clipOk,
         {"ignored", "clip:ok"}},
        {"HID output skipped by its size",
         hexBytes("02 0001 0003 AABBCC") + clipOk,
         {"ignored", "clip:ok"}},
        {"HID output of size 0", hexBytes("02 FFFF 0000") + clipOk, {"ignored", "clip:ok"}},
        {"empty clipboard", hexBytes("00 00000000"), {"clip:"}},
        {"clipboard at the limit",
         hexBytes("00 00040000") + repeated(262144, 'a'),
         {"clip:" + limitText}},
        {"clipboard over the limit", hexBytes("00 00040001") + repeated(262145, 'a'), {}},
        {"huge clipboard length", hexBytes("00 FFFFFFFF 6F6B"), {}},
        {"unknown type, later messages unread", hexBytes("03") + clipOk, {}},
        {"type 255", hexBytes("FF") + clipOk, {}},
        {"truncated clipboard length", hexBytes("00 0000"), {}},
        {"truncated clipboard text", hexBytes("00 00000005 686F"), {}},
        {"truncated acknowledgement", clipOk + hexBytes("01 00000000"), {"clip:ok"}},
        {"truncated HID header", hexBytes("02 0001 00"), {}},
        {"truncated HID payload", hexBytes("02 0001 000A AABB"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readAll(c.stream), c.expected);
    }
}

}  // namespace
}  // namespace zelvo
