#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/encodable_value.h"

namespace zelvo::engine {

using Bytes = std::vector<uint8_t>;

// Why a message could not be decoded. Decoding never throws and never reads or
// allocates past the input.
enum class DecodeError : uint8_t {
    kTruncated,      // a value, a size or a length runs past the end of the input
    kUnknownType,    // a type byte we do not read (see WireType)
    kTooDeep,        // lists and maps nested deeper than kMaxNesting
    kTrailingBytes,  // bytes left after the complete message
    kBadEnvelope,    // a reply envelope whose first byte is neither 0 nor 1, or
                     // an error envelope whose code/message have the wrong type
    kBadMethodCall,  // a method call whose name is not a string
};

std::string_view describe(DecodeError error);

// The decoded value or the reason it could not be decoded.
template <typename T>
class DecodeResult {
  public:
    DecodeResult(T value) : state_(std::move(value)) {}
    DecodeResult(DecodeError error) : state_(error) {}
    // Builds the value in place, which also spares g++ 12 a false
    // maybe-uninitialized warning when T is itself a variant.
    template <typename... Args>
    explicit DecodeResult(std::in_place_t, Args&&... args)
        : state_(std::in_place_index<0>, std::forward<Args>(args)...) {}

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    const T& value() const& { return std::get<T>(state_); }
    T&& value() && { return std::get<T>(std::move(state_)); }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }

    // Only when !ok().
    DecodeError error() const { return std::get<DecodeError>(state_); }

  private:
    std::variant<T, DecodeError> state_;
};

// Type bytes of the standard message codec. Every value is one type byte
// followed by its payload; numbers are little-endian. Each line shows a value
// and its complete encoding as a message of its own.
enum class WireType : uint8_t {
    kNull = 0,       // null            -> 00
    kTrue = 1,       // true            -> 01
    kFalse = 2,      // false           -> 02
    kInt32 = 3,      // 7               -> 03 07 00 00 00
    kInt64 = 4,      // 1 << 32         -> 04 00 00 00 00 01 00 00 00
    kFloat64 = 6,    // 1.0             -> 06 | 00 00 00 00 00 00 00 | 00 00 00 00 00 00 f0 3f
                     //   (zero padding until the offset from the message start is a
                     //   multiple of 8; inside [ "a", 1.0 ] the double starts at 8:
                     //   0c 02 07 01 61 06 00 00 | 00 00 00 00 00 00 f0 3f)
    kString = 7,     // "hi"            -> 07 02 68 69 (size, then UTF-8 bytes)
    kUint8List = 8,  // bytes {1, 2}    -> 08 02 01 02
    kList = 12,      // [true, null]    -> 0c 02 01 00
    kMap = 13,       // {"a": 1}        -> 0d 01 07 01 61 03 01 00 00 00 (key, value, ...)
};
// The codec family also defines 5 (big integer as hex text), 9, 10, 11 and 14
// (typed int32/int64/float64/float32 lists). Neither side of this program
// writes them, so the decoder refuses them with kUnknownType rather than
// carrying extra paths that nothing exercises.

// Sizes of strings, byte lists, lists and maps:
//   below 254          one byte          253   -> fd
//   up to 0xffff       fe + uint16       254   -> fe fe 00;  65535 -> fe ff ff
//   above              ff + uint32       65536 -> ff 00 00 01 00
inline constexpr uint8_t kSize16 = 254;
inline constexpr uint8_t kSize32 = 255;

// Lists and maps nested deeper than this are refused by the decoder, so hostile
// input cannot exhaust the stack.
inline constexpr int kMaxNesting = 64;

// Values to bytes and back. The encoding is exact: the same value always gives
// the same bytes. Integers are written as int32 whenever they fit, so an int64
// value 5 decodes as int32 5 (read integers with EncodableValue::longValue()).
class StandardMessageCodec {
  public:
    static Bytes encode(const EncodableValue& value);
    static DecodeResult<EncodableValue> decode(std::span<const uint8_t> message);

    // Appends one value to a message that already holds other bytes; alignment
    // counts from the start of `message`.
    static void append(Bytes& message, const EncodableValue& value);
};

// A call of a method by name.
//   "salir" with {}  -> 07 05 73 61 6c 69 72 0d 00
struct MethodCall {
    std::string method;
    EncodableValue arguments;

    friend bool operator==(const MethodCall&, const MethodCall&) = default;
};

// The error answer of a method. The message may be null on the wire.
struct MethodError {
    std::string code;
    std::optional<std::string> message;
    EncodableValue details;

    friend bool operator==(const MethodError&, const MethodError&) = default;
};

// A decoded reply: the success value or the error.
using Envelope = std::variant<EncodableValue, MethodError>;

// Method calls and reply envelopes over the standard message codec.
//   success 1                        -> 00 03 01 00 00 00
//   error "args" / "Faltan datos"    -> 01 07 04 61 72 67 73
//                                       07 0c 46 61 6c 74 61 6e 20 64 61 74 6f 73 00
// An empty reply (no bytes) means "not implemented"; it is not an envelope.
class StandardMethodCodec {
  public:
    static Bytes encodeMethodCall(const MethodCall& call);
    static DecodeResult<MethodCall> decodeMethodCall(std::span<const uint8_t> message);

    static Bytes encodeSuccessEnvelope(const EncodableValue& value);
    static Bytes encodeErrorEnvelope(const MethodError& error);
    static DecodeResult<Envelope> decodeEnvelope(std::span<const uint8_t> message);
};

}  // namespace zelvo::engine
