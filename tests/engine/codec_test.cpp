#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "engine/standard_codec.h"
#include "tests/engine/test_support.h"

namespace zelvo::engine {
namespace {

Bytes concat(Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

EncodableValue deeplyNested(int lists) {
    EncodableValue value;
    for (int i = 0; i < lists; ++i) {
        value = EncodableList{value};
    }
    return value;
}

struct ValueVector {
    const char* name;
    EncodableValue value;
    const char* bytes;
    // What decoding the bytes gives, when that differs from `value`.
    std::optional<EncodableValue> decoded = std::nullopt;
};

TEST(StandardMessageCodec, EncodesAndDecodesEveryTypeByteExact) {
    const ValueVector vectors[] = {
        {"null", EncodableValue(), "00"},
        {"true", true, "01"},
        {"false", false, "02"},
        {"int32", int32_t{7}, "03 07 00 00 00"},
        {"negative int32", int32_t{-1}, "03 ff ff ff ff"},
        {"int64", int64_t{1} << 32, "04 00 00 00 00 01 00 00 00"},
        {"int64 below int32", int64_t{-2147483649}, "04 ff ff ff 7f ff ff ff ff"},
        {"small int64 is written as int32", int64_t{5}, "03 05 00 00 00", int32_t{5}},
        {"int64 at int32 max", int64_t{2147483647}, "03 ff ff ff 7f", int32_t{2147483647}},
        {"double at offset 1", 1.0, "06 00 00 00 00 00 00 00 00 00 00 00 00 00 f0 3f"},
        {"negative double", -0.5, "06 00 00 00 00 00 00 00 00 00 00 00 00 00 e0 bf"},
        {"string", std::string("hi"), "07 02 68 69"},
        {"empty string", std::string(), "07 00"},
        {"utf-8 string", std::string("ñ"), "07 02 c3 b1"},
        {"bytes", std::vector<uint8_t>{1, 2}, "08 02 01 02"},
        {"list", EncodableList{true, EncodableValue()}, "0c 02 01 00"},
        {"map", EncodableMap{{"a", int32_t{1}}}, "0d 01 07 01 61 03 01 00 00 00"},
        {"map keys in value order",
         EncodableMap{{"b", EncodableValue()}, {int32_t{1}, EncodableValue()}, {"a", false}},
         "0d 03 03 01 00 00 00 00 07 01 61 02 07 01 62 00"},
        // The padding before a double counts from the start of the message.
        {"double after a string, 2 pad bytes", EncodableList{"a", 1.0},
         "0c 02 07 01 61 06 00 00 00 00 00 00 00 00 f0 3f"},
        {"double already aligned", EncodableList{"abc", 1.0},
         "0c 02 07 03 61 62 63 06 00 00 00 00 00 00 f0 3f"},
        {"double as a map value", EncodableMap{{"x", 0.5}},
         "0d 01 07 01 78 06 00 00 00 00 00 00 00 00 e0 3f"},
    };
    for (const auto& vector : vectors) {
        SCOPED_TRACE(vector.name);
        const Bytes expected = hex(vector.bytes);
        EXPECT_EQ(hexOf(StandardMessageCodec::encode(vector.value)), hexOf(expected));
        const auto decoded = StandardMessageCodec::decode(expected);
        ASSERT_TRUE(decoded.ok()) << describe(decoded.error());
        EXPECT_EQ(*decoded, vector.decoded.value_or(vector.value));
    }
}

TEST(StandardMessageCodec, SizesUseTheEscapesAt254And65536) {
    const struct {
        size_t count;
        const char* header;
    } sizes[] = {
        {253, "fd"},
        {254, "fe fe 00"},
        {65535, "fe ff ff"},
        {65536, "ff 00 00 01 00"},
    };
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.count);
        const std::string text(size.count, 'x');
        const Bytes textBytes = StandardMessageCodec::encode(text);
        EXPECT_EQ(textBytes,
                  concat(hex(std::string("07 ") + size.header), Bytes(text.begin(), text.end())));

        const EncodableValue list = EncodableList(size.count, EncodableValue());
        const Bytes listBytes = StandardMessageCodec::encode(list);
        EXPECT_EQ(listBytes, concat(hex(std::string("0c ") + size.header), Bytes(size.count, 0)));

        EXPECT_EQ(StandardMessageCodec::decode(textBytes).value(), EncodableValue(text));
        EXPECT_EQ(StandardMessageCodec::decode(listBytes).value(), list);
    }
}

TEST(StandardMessageCodec, RoundTripsNestedValues) {
    const EncodableValue value = EncodableMap{
        {"lista", EncodableList{EncodableMap{{"serial", "R58M"}, {"estado", "device"}}}},
        {"ms", int64_t{1} << 40},
        {"mini", std::vector<uint8_t>(300, 0xab)},
        {"valor", std::numeric_limits<double>::quiet_NaN()},
        {int32_t{-3}, EncodableList{false, -0.0, std::string(70000, 'z')}},
    };
    EXPECT_EQ(StandardMessageCodec::decode(StandardMessageCodec::encode(value)).value(), value);
    EXPECT_TRUE(
        StandardMessageCodec::decode(StandardMessageCodec::encode(deeplyNested(kMaxNesting))).ok());
}

struct FailureCase {
    const char* name;
    Bytes bytes;
    DecodeError error;
};

TEST(StandardMessageCodec, RefusesMalformedInput) {
    const FailureCase cases[] = {
        {"empty", {}, DecodeError::kTruncated},
        {"short int32", hex("03 07 00 00"), DecodeError::kTruncated},
        {"short int64", hex("04 01"), DecodeError::kTruncated},
        {"double without room for padding", hex("06 00 00"), DecodeError::kTruncated},
        {"short double", hex("06 00 00 00 00 00 00 00 00 00 f0"), DecodeError::kTruncated},
        {"short string", hex("07 05 61 62"), DecodeError::kTruncated},
        {"size escape cut short", hex("07 fe 01"), DecodeError::kTruncated},
        {"huge string", hex("07 ff ff ff ff ff 61"), DecodeError::kTruncated},
        {"huge byte list", hex("08 ff ff ff ff ff 00"), DecodeError::kTruncated},
        {"huge list", hex("0c ff ff ff ff ff 00"), DecodeError::kTruncated},
        {"huge map", hex("0d ff ff ff ff ff 00 00"), DecodeError::kTruncated},
        {"map key without value", hex("0d 01 00"), DecodeError::kTruncated},
        {"list shorter than its size", hex("0c 03 00 00"), DecodeError::kTruncated},
        {"big integer type", hex("05 01 31"), DecodeError::kUnknownType},
        {"typed int32 list", hex("09 00"), DecodeError::kUnknownType},
        {"float32 list", hex("0e 00"), DecodeError::kUnknownType},
        {"type ff", hex("ff"), DecodeError::kUnknownType},
        {"unknown type inside a list", hex("0c 01 0b"), DecodeError::kUnknownType},
        {"trailing byte", hex("00 00"), DecodeError::kTrailingBytes},
        {"too deep", StandardMessageCodec::encode(deeplyNested(kMaxNesting + 1)),
         DecodeError::kTooDeep},
    };
    for (const auto& failure : cases) {
        SCOPED_TRACE(failure.name);
        const auto decoded = StandardMessageCodec::decode(failure.bytes);
        ASSERT_FALSE(decoded.ok());
        EXPECT_EQ(decoded.error(), failure.error);
    }
}

TEST(StandardMethodCodec, EncodesMethodCallsByteExact) {
    const struct {
        MethodCall call;
        const char* bytes;
    } vectors[] = {
        {{"salir", EncodableMap{}}, "07 05 73 61 6c 69 72 0d 00"},
        {{"cerrar", EncodableMap{{"serial", "ab"}}},
         "07 06 63 65 72 72 61 72 0d 01 07 06 73 65 72 69 61 6c 07 02 61 62"},
        // Padding counts from the start of the call, not of the arguments.
        {{"f", 1.0}, "07 01 66 06 00 00 00 00 00 00 00 00 00 00 f0 3f"},
    };
    for (const auto& vector : vectors) {
        SCOPED_TRACE(vector.call.method);
        const Bytes expected = hex(vector.bytes);
        EXPECT_EQ(hexOf(StandardMethodCodec::encodeMethodCall(vector.call)), hexOf(expected));
        const auto decoded = StandardMethodCodec::decodeMethodCall(expected);
        ASSERT_TRUE(decoded.ok()) << describe(decoded.error());
        EXPECT_EQ(*decoded, vector.call);
    }
}

TEST(StandardMethodCodec, EncodesEnvelopesByteExact) {
    const struct {
        const char* name;
        Envelope envelope;
        const char* bytes;
    } vectors[] = {
        {"success null", EncodableValue(), "00 00"},
        {"success 1", EncodableValue(int32_t{1}), "00 03 01 00 00 00"},
        {"event map", EncodableValue(EncodableMap{{"tipo", "app"}}),
         "00 0d 01 07 04 74 69 70 6f 07 03 61 70 70"},
        {"error", MethodError{"args", "Faltan datos", {}},
         "01 07 04 61 72 67 73 07 0c 46 61 6c 74 61 6e 20 64 61 74 6f 73 00"},
        {"error with null message and double details", MethodError{"e", std::nullopt, 1.0},
         "01 07 01 65 00 06 00 00 00 00 00 00 00 00 f0 3f"},
    };
    for (const auto& vector : vectors) {
        SCOPED_TRACE(vector.name);
        const Bytes expected = hex(vector.bytes);
        const Bytes encoded = std::visit(
            [](const auto& content) {
                if constexpr (std::is_same_v<std::decay_t<decltype(content)>, MethodError>) {
                    return StandardMethodCodec::encodeErrorEnvelope(content);
                } else {
                    return StandardMethodCodec::encodeSuccessEnvelope(content);
                }
            },
            vector.envelope);
        EXPECT_EQ(hexOf(encoded), hexOf(expected));
        const auto decoded = StandardMethodCodec::decodeEnvelope(expected);
        ASSERT_TRUE(decoded.ok()) << describe(decoded.error());
        EXPECT_EQ(*decoded, vector.envelope);
    }
}

TEST(StandardMethodCodec, RefusesMalformedCallsAndEnvelopes) {
    const struct {
        const char* name;
        const char* bytes;
        DecodeError callError;
        DecodeError envelopeError;
    } cases[] = {
        {"empty", "", DecodeError::kTruncated, DecodeError::kTruncated},
        {"name only / success without value", "07 01 66", DecodeError::kTruncated,
         DecodeError::kBadEnvelope},
        {"integer name / code", "01 03 01 00 00 00 00 00", DecodeError::kBadMethodCall,
         DecodeError::kBadEnvelope},
        {"trailing byte", "07 01 66 00 00", DecodeError::kTrailingBytes, DecodeError::kBadEnvelope},
        {"unknown envelope kind", "02 00", DecodeError::kBadMethodCall, DecodeError::kBadEnvelope},
    };
    for (const auto& failure : cases) {
        SCOPED_TRACE(failure.name);
        const Bytes bytes = hex(failure.bytes);
        const auto call = StandardMethodCodec::decodeMethodCall(bytes);
        ASSERT_FALSE(call.ok());
        EXPECT_EQ(call.error(), failure.callError);
        const auto envelope = StandardMethodCodec::decodeEnvelope(bytes);
        ASSERT_FALSE(envelope.ok());
        EXPECT_EQ(envelope.error(), failure.envelopeError);
    }

    const struct {
        const char* name;
        const char* bytes;
        DecodeError error;
    } envelopes[] = {
        {"success with trailing byte", "00 00 00", DecodeError::kTrailingBytes},
        {"error message not a string", "01 07 01 65 03 00 00 00 00 00", DecodeError::kBadEnvelope},
        {"error without details", "01 07 01 65 00", DecodeError::kTruncated},
        {"error with trailing byte", "01 07 01 65 00 00 00", DecodeError::kTrailingBytes},
    };
    for (const auto& failure : envelopes) {
        SCOPED_TRACE(failure.name);
        const auto envelope = StandardMethodCodec::decodeEnvelope(hex(failure.bytes));
        ASSERT_FALSE(envelope.ok());
        EXPECT_EQ(envelope.error(), failure.error);
    }
}

}  // namespace
}  // namespace zelvo::engine
