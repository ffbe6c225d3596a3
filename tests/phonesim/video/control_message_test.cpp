#include "tools/phone-sim/video/control_message.h"

#include <gtest/gtest.h>

namespace zelvo::sim {
namespace {

using Bytes = std::vector<uint8_t>;

ControlMessage decodeAll(const Bytes& bytes) {
    DecodeResult result = decodeControlMessage(bytes);
    EXPECT_EQ(result.status, DecodeResult::Status::Complete) << result.error;
    EXPECT_EQ(result.consumed, bytes.size());
    return result.message;
}

struct Vector {
    Bytes bytes;
    std::string json;  // the decoded fields as logged
};

// One vector per message type the PC sends.
const Vector kVectors[] = {
    {{0x00, 0x00, 0, 0, 0, 0x1d, 0, 0, 0, 0, 0, 0, 0, 0x01},
     R"({"type":"control","msg":"key","action":0,"keycode":29,"repeat":0,"meta":1})"},
    {{0x01, 0, 0, 0, 2, 'h', 'i'}, R"({"type":"control","msg":"text","text":"hi"})"},
    {{0x02, 0x00, 0,    0,    0,    0,    0,    0,    0, 1, 0, 0, 0, 0x64, 0, 0,
      0,    0xc8, 0x01, 0x68, 0x03, 0x20, 0xff, 0xff, 0, 0, 0, 0, 0, 0,    0, 0},
     R"({"type":"control","msg":"touch","action":0,"pointer":1,"x":100,"y":200,"width":360,)"
     R"("height":800,"pressure":65535,"actionButton":0,"buttons":0})"},
    {{0x03, 0,    0,    0,    0x0a, 0,    0, 0, 0x14, 0x01, 0x68,
      0x03, 0x20, 0x00, 0x00, 0xc0, 0x00, 0, 0, 0,    0},
     R"({"type":"control","msg":"scroll","x":10,"y":20,"width":360,"height":800,"hscroll":0,)"
     R"("vscroll":-16384,"buttons":0})"},
    {{0x04, 0x01}, R"({"type":"control","msg":"back_or_screen_on","action":1})"},
    {{0x08, 0x02}, R"({"type":"control","msg":"get_clipboard","copyKey":2})"},
    {{0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0, 2, 'o', 'k'},
     R"({"type":"control","msg":"set_clipboard","sequence":0,"paste":true,"text":"ok"})"},
    {{0x0a, 0x00}, R"({"type":"control","msg":"set_display_power","on":false})"},
    {{0x0b}, R"({"type":"control","msg":"rotate_device"})"},
    {{0x11}, R"({"type":"control","msg":"reset_video"})"},
};

TEST(ControlMessage, DecodesEveryTypeWithItsFields) {
    for (const Vector& v : kVectors)
        EXPECT_EQ(toJson(describeControlMessage(decodeAll(v.bytes))), v.json);
}

TEST(ControlMessage, TouchOfTheMouseKeepsItsPointerIdAndPressure) {
    Bytes up = {0x02, 0x01, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 5, 0, 0,
                0,    6,    0x01, 0x68, 0x03, 0x20, 0x00, 0x00, 0,    0,    0, 0, 0, 0, 0, 0};
    auto touch = std::get<TouchMessage>(decodeAll(up));
    EXPECT_EQ(touch.action, 1);
    EXPECT_EQ(touch.pointerId, UINT64_MAX);
    EXPECT_EQ(touch.pressure, 0);
    EXPECT_EQ(toJson(describeControlMessage(touch)).find("\"pointer\":-1,") != std::string::npos,
              true);
}

TEST(ControlMessage, EveryProperPrefixNeedsMoreBytes) {
    for (const Vector& v : kVectors) {
        for (size_t n = 0; n < v.bytes.size(); ++n) {
            DecodeResult result = decodeControlMessage(std::span(v.bytes).first(n));
            EXPECT_EQ(result.status, DecodeResult::Status::NeedMore) << v.json << " at " << n;
        }
    }
}

TEST(ControlMessage, ReadsOneMessageAtATimeFromAStream) {
    Bytes stream = {0x0b, 0x04, 0x00, 0x11};
    DecodeResult first = decodeControlMessage(stream);
    ASSERT_EQ(first.status, DecodeResult::Status::Complete);
    EXPECT_EQ(first.consumed, 1u);
    EXPECT_TRUE(std::holds_alternative<RotateDeviceMessage>(first.message));
    DecodeResult second = decodeControlMessage(std::span(stream).subspan(1));
    ASSERT_EQ(second.status, DecodeResult::Status::Complete);
    EXPECT_EQ(second.consumed, 2u);
    EXPECT_TRUE(std::holds_alternative<BackOrScreenOnMessage>(second.message));
}

TEST(ControlMessage, RefusesUnknownTypesAndOversizedTexts) {
    const Bytes cases[] = {
        {0x05},
        {0x12},
        {0xff},
        {0x01, 0x00, 0x04, 0x00, 0x01},                                // text of 262145 bytes
        {0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x04, 0x00, 0x01},  // clipboard the same
    };
    for (const Bytes& bytes : cases)
        EXPECT_EQ(decodeControlMessage(bytes).status, DecodeResult::Status::Invalid)
            << int(bytes[0]);
    Bytes atLimit = {0x01, 0x00, 0x04, 0x00, 0x00};  // 262144: waits for the text
    EXPECT_EQ(decodeControlMessage(atLimit).status, DecodeResult::Status::NeedMore);
}

TEST(ControlMessage, JsonEscapesTexts) {
    TextMessage text{"a\"b\\c\n"};
    EXPECT_EQ(toJson(describeControlMessage(text)),
              R"({"type":"control","msg":"text","text":"a\"b\\c\u000a"})");
}

}  // namespace
}  // namespace zelvo::sim
