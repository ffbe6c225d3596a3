#include "engine/standard_codec.h"

#include <bit>
#include <limits>

namespace zelvo::engine {

namespace {

constexpr uint8_t typeByte(WireType type) {
    return static_cast<uint8_t>(type);
}

// Appends values to a message buffer; offsets for alignment count from the
// buffer's start.
class Encoder {
  public:
    explicit Encoder(Bytes& out) : out_(out) {}

    void value(const EncodableValue& value) {
        std::visit([this](const auto& payload) { write(payload); },
                   static_cast<const EncodableVariant&>(value));
    }

  private:
    void write(std::monostate) { type(WireType::kNull); }
    void write(bool flag) { type(flag ? WireType::kTrue : WireType::kFalse); }

    void write(int32_t number) {
        type(WireType::kInt32);
        little(static_cast<uint32_t>(number));
    }

    void write(int64_t number) {
        if (number >= std::numeric_limits<int32_t>::min() &&
            number <= std::numeric_limits<int32_t>::max()) {
            write(static_cast<int32_t>(number));
            return;
        }
        type(WireType::kInt64);
        little(static_cast<uint64_t>(number));
    }

    void write(double number) {
        type(WireType::kFloat64);
        while (out_.size() % 8 != 0) {
            out_.push_back(0);
        }
        little(std::bit_cast<uint64_t>(number));
    }

    void write(const std::string& text) {
        type(WireType::kString);
        size(text.size());
        out_.insert(out_.end(), text.begin(), text.end());
    }

    void write(const std::vector<uint8_t>& bytes) {
        type(WireType::kUint8List);
        size(bytes.size());
        out_.insert(out_.end(), bytes.begin(), bytes.end());
    }

    void write(const EncodableList& list) {
        type(WireType::kList);
        size(list.size());
        for (const auto& item : list) {
            value(item);
        }
    }

    void write(const EncodableMap& map) {
        type(WireType::kMap);
        size(map.size());
        for (const auto& [key, item] : map) {
            value(key);
            value(item);
        }
    }

    void type(WireType wireType) { out_.push_back(typeByte(wireType)); }

    // Sizes above 0xffffffff cannot be expressed; no message of ours comes near.
    void size(size_t count) {
        if (count < kSize16) {
            out_.push_back(static_cast<uint8_t>(count));
        } else if (count <= 0xffff) {
            out_.push_back(kSize16);
            little(static_cast<uint16_t>(count));
        } else {
            out_.push_back(kSize32);
            little(static_cast<uint32_t>(count));
        }
    }

    template <typename Unsigned>
    void little(Unsigned number) {
        for (size_t i = 0; i < sizeof(Unsigned); ++i) {
            out_.push_back(static_cast<uint8_t>(number >> (8 * i)));
        }
    }

    Bytes& out_;
};

// Reads from a message without ever passing its end. Every read checks the
// remaining length first and reports failure instead of reading.
class Reader {
  public:
    explicit Reader(std::span<const uint8_t> in) : in_(in) {}

    size_t remaining() const { return in_.size() - pos_; }

    std::optional<uint8_t> byte() {
        if (remaining() < 1) {
            return std::nullopt;
        }
        return in_[pos_++];
    }

    template <typename Unsigned>
    std::optional<Unsigned> little() {
        if (remaining() < sizeof(Unsigned)) {
            return std::nullopt;
        }
        Unsigned number = 0;
        for (size_t i = 0; i < sizeof(Unsigned); ++i) {
            number |= static_cast<Unsigned>(static_cast<Unsigned>(in_[pos_ + i]) << (8 * i));
        }
        pos_ += sizeof(Unsigned);
        return number;
    }

    std::optional<size_t> size() {
        const auto first = byte();
        if (!first) {
            return std::nullopt;
        }
        if (*first == kSize16) {
            return little<uint16_t>();
        }
        if (*first == kSize32) {
            return little<uint32_t>();
        }
        return *first;
    }

    // Skips the padding before a value aligned to `alignment` bytes.
    bool align(size_t alignment) {
        const size_t padding = (alignment - pos_ % alignment) % alignment;
        if (remaining() < padding) {
            return false;
        }
        pos_ += padding;
        return true;
    }

    // A size followed by that many bytes.
    std::optional<std::span<const uint8_t>> sizedBytes() {
        const auto count = size();
        if (!count || *count > remaining()) {
            return std::nullopt;
        }
        const auto bytes = in_.subspan(pos_, *count);
        pos_ += *count;
        return bytes;
    }

  private:
    std::span<const uint8_t> in_;
    size_t pos_ = 0;
};

DecodeResult<EncodableValue> readValue(Reader& in, int depth);

DecodeResult<EncodableValue> readList(Reader& in, int depth) {
    if (depth >= kMaxNesting) {
        return DecodeError::kTooDeep;
    }
    const auto count = in.size();
    // Every element takes at least one byte, which bounds the reservation.
    if (!count || *count > in.remaining()) {
        return DecodeError::kTruncated;
    }
    EncodableList list;
    list.reserve(*count);
    for (size_t i = 0; i < *count; ++i) {
        auto item = readValue(in, depth + 1);
        if (!item) {
            return item.error();
        }
        list.push_back(std::move(item).value());
    }
    return EncodableValue(std::move(list));
}

DecodeResult<EncodableValue> readMap(Reader& in, int depth) {
    if (depth >= kMaxNesting) {
        return DecodeError::kTooDeep;
    }
    const auto count = in.size();
    if (!count || *count > in.remaining() / 2) {
        return DecodeError::kTruncated;
    }
    EncodableMap map;
    for (size_t i = 0; i < *count; ++i) {
        auto key = readValue(in, depth + 1);
        if (!key) {
            return key.error();
        }
        auto item = readValue(in, depth + 1);
        if (!item) {
            return item.error();
        }
        // A repeated key (never written by the encoder) keeps its last value.
        map.insert_or_assign(std::move(key).value(), std::move(item).value());
    }
    return EncodableValue(std::move(map));
}

DecodeResult<EncodableValue> readValue(Reader& in, int depth) {
    const auto type = in.byte();
    if (!type) {
        return DecodeError::kTruncated;
    }
    switch (static_cast<WireType>(*type)) {
        case WireType::kNull:
            return EncodableValue();
        case WireType::kTrue:
            return EncodableValue(true);
        case WireType::kFalse:
            return EncodableValue(false);
        case WireType::kInt32:
            if (const auto bits = in.little<uint32_t>()) {
                return EncodableValue(static_cast<int32_t>(*bits));
            }
            return DecodeError::kTruncated;
        case WireType::kInt64:
            if (const auto bits = in.little<uint64_t>()) {
                return EncodableValue(static_cast<int64_t>(*bits));
            }
            return DecodeError::kTruncated;
        case WireType::kFloat64:
            if (!in.align(8)) {
                return DecodeError::kTruncated;
            }
            if (const auto bits = in.little<uint64_t>()) {
                return EncodableValue(std::bit_cast<double>(*bits));
            }
            return DecodeError::kTruncated;
        case WireType::kString:
            if (const auto bytes = in.sizedBytes()) {
                return EncodableValue(std::string(bytes->begin(), bytes->end()));
            }
            return DecodeError::kTruncated;
        case WireType::kUint8List:
            if (const auto bytes = in.sizedBytes()) {
                return EncodableValue(std::vector<uint8_t>(bytes->begin(), bytes->end()));
            }
            return DecodeError::kTruncated;
        case WireType::kList:
            return readList(in, depth);
        case WireType::kMap:
            return readMap(in, depth);
    }
    return DecodeError::kUnknownType;
}

// One value that must be the whole rest of the input.
DecodeResult<EncodableValue> readLast(Reader& in) {
    auto value = readValue(in, 0);
    if (value && in.remaining() != 0) {
        return DecodeError::kTrailingBytes;
    }
    return value;
}

constexpr uint8_t kSuccessEnvelope = 0;
constexpr uint8_t kErrorEnvelope = 1;

DecodeResult<Envelope> readError(Reader& in) {
    auto code = readValue(in, 0);
    if (!code) {
        return code.error();
    }
    auto message = readValue(in, 0);
    if (!message) {
        return message.error();
    }
    auto details = readLast(in);
    if (!details) {
        return details.error();
    }
    const auto* codeText = code->getIf<std::string>();
    const auto* messageText = message->getIf<std::string>();
    if (codeText == nullptr || (messageText == nullptr && !message->isNull())) {
        return DecodeError::kBadEnvelope;
    }
    MethodError error{*codeText, std::nullopt, std::move(details).value()};
    if (messageText != nullptr) {
        error.message = *messageText;
    }
    return DecodeResult<Envelope>(std::in_place, std::move(error));
}

}  // namespace

std::string_view describe(DecodeError error) {
    switch (error) {
        case DecodeError::kTruncated:
            return "message ends inside a value";
        case DecodeError::kUnknownType:
            return "unknown value type";
        case DecodeError::kTooDeep:
            return "lists or maps nested too deep";
        case DecodeError::kTrailingBytes:
            return "bytes left after the message";
        case DecodeError::kBadEnvelope:
            return "malformed reply envelope";
        case DecodeError::kBadMethodCall:
            return "method name is not a string";
    }
    return "unknown decode error";
}

Bytes StandardMessageCodec::encode(const EncodableValue& value) {
    Bytes message;
    append(message, value);
    return message;
}

void StandardMessageCodec::append(Bytes& message, const EncodableValue& value) {
    Encoder(message).value(value);
}

DecodeResult<EncodableValue> StandardMessageCodec::decode(std::span<const uint8_t> message) {
    Reader in(message);
    return readLast(in);
}

Bytes StandardMethodCodec::encodeMethodCall(const MethodCall& call) {
    Bytes message;
    StandardMessageCodec::append(message, EncodableValue(call.method));
    StandardMessageCodec::append(message, call.arguments);
    return message;
}

DecodeResult<MethodCall> StandardMethodCodec::decodeMethodCall(std::span<const uint8_t> message) {
    Reader in(message);
    auto name = readValue(in, 0);
    if (!name) {
        return name.error();
    }
    const auto* method = name->getIf<std::string>();
    if (method == nullptr) {
        return DecodeError::kBadMethodCall;
    }
    auto arguments = readLast(in);
    if (!arguments) {
        return arguments.error();
    }
    return MethodCall{*method, std::move(arguments).value()};
}

Bytes StandardMethodCodec::encodeSuccessEnvelope(const EncodableValue& value) {
    Bytes message{kSuccessEnvelope};
    StandardMessageCodec::append(message, value);
    return message;
}

Bytes StandardMethodCodec::encodeErrorEnvelope(const MethodError& error) {
    Bytes message{kErrorEnvelope};
    StandardMessageCodec::append(message, EncodableValue(error.code));
    StandardMessageCodec::append(message,
                                 error.message ? EncodableValue(*error.message) : EncodableValue());
    StandardMessageCodec::append(message, error.details);
    return message;
}

DecodeResult<Envelope> StandardMethodCodec::decodeEnvelope(std::span<const uint8_t> message) {
    Reader in(message);
    const auto kind = in.byte();
    if (!kind) {
        return DecodeError::kTruncated;
    }
    if (*kind == kErrorEnvelope) {
        return readError(in);
    }
    if (*kind != kSuccessEnvelope) {
        return DecodeError::kBadEnvelope;
    }
    auto value = readLast(in);
    if (!value) {
        return value.error();
    }
    return DecodeResult<Envelope>(std::in_place, std::move(value).value());
}

}  // namespace zelvo::engine
