#include "tools/phone-sim/video/control_message.h"

#include <cstdio>

#include "core/platform/big_endian.h"

namespace zelvo::sim {

namespace {

// Reads big-endian fields from a byte span, remembering whether it ran short.
class Reader {
  public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool short_() const { return short_by_; }
    size_t offset() const { return offset_; }

    uint64_t unsignedBe(int size) {
        if (offset_ + static_cast<size_t>(size) > bytes_.size()) {
            short_by_ = true;
            return 0;
        }
        const uint64_t value = readBigEndian(bytes_.data() + offset_, static_cast<size_t>(size));
        offset_ += static_cast<size_t>(size);
        return value;
    }
    uint8_t u8() { return static_cast<uint8_t>(unsignedBe(1)); }
    uint16_t u16() { return static_cast<uint16_t>(unsignedBe(2)); }
    uint32_t u32() { return static_cast<uint32_t>(unsignedBe(4)); }
    uint64_t u64() { return unsignedBe(8); }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    int32_t i32() { return static_cast<int32_t>(u32()); }

    std::string text(uint32_t length) {
        if (offset_ + length > bytes_.size()) {
            short_by_ = true;
            return {};
        }
        std::string out(reinterpret_cast<const char*>(bytes_.data() + offset_), length);
        offset_ += length;
        return out;
    }

  private:
    std::span<const uint8_t> bytes_;
    size_t offset_ = 0;
    bool short_by_ = false;
};

DecodeResult invalid(std::string error) {
    DecodeResult result;
    result.status = DecodeResult::Status::Invalid;
    result.error = std::move(error);
    return result;
}

// Reads a length-prefixed text, refusing lengths above the limit before
// waiting for the bytes.
bool readText(Reader& r, std::string& out, std::string& error) {
    uint32_t length = r.u32();
    if (r.short_())
        return true;
    if (length > kMaxControlTextLength) {
        error = "text length " + std::to_string(length) + " above the limit";
        return false;
    }
    out = r.text(length);
    return true;
}

std::variant<ControlMessage, std::string> decodeBody(uint8_t type, Reader& r) {
    std::string error;
    switch (type) {
        case 0:
            return KeyMessage{r.u8(), r.i32(), r.i32(), r.i32()};
        case 1: {
            TextMessage m;
            if (!readText(r, m.text, error))
                return error;
            return m;
        }
        case 2:
            return TouchMessage{r.u8(),  r.u64(), r.i32(), r.i32(), r.u16(),
                                r.u16(), r.u16(), r.i32(), r.i32()};
        case 3:
            return ScrollMessage{r.i32(), r.i32(), r.u16(), r.u16(), r.i16(), r.i16(), r.i32()};
        case 4:
            return BackOrScreenOnMessage{r.u8()};
        case 8:
            return GetClipboardMessage{r.u8()};
        case 9: {
            SetClipboardMessage m;
            m.sequence = r.u64();
            m.paste = r.u8() != 0;
            if (!readText(r, m.text, error))
                return error;
            return m;
        }
        case 10:
            return SetDisplayPowerMessage{r.u8() != 0};
        case 11:
            return RotateDeviceMessage{};
        case 17:
            return ResetVideoMessage{};
        default:
            return "unknown control message type " + std::to_string(type);
    }
}

std::string jsonEscape(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

struct Describer {
    LogEvent event{"control", {}};

    void add(std::string key, int64_t v) { event.fields.push_back({std::move(key), v}); }
    void add(std::string key, std::string v) { event.fields.push_back({std::move(key), v}); }
    void add(std::string key, bool v) { event.fields.push_back({std::move(key), v}); }

    void operator()(const KeyMessage& m) {
        add("msg", std::string("key"));
        add("action", int64_t{m.action});
        add("keycode", int64_t{m.keyCode});
        add("repeat", int64_t{m.repeat});
        add("meta", int64_t{m.metaState});
    }
    void operator()(const TextMessage& m) {
        add("msg", std::string("text"));
        add("text", m.text);
    }
    void operator()(const TouchMessage& m) {
        add("msg", std::string("touch"));
        add("action", int64_t{m.action});
        // Stored signed: the mouse pointer id is all ones, i.e. -1.
        add("pointer", static_cast<int64_t>(m.pointerId));
        add("x", int64_t{m.x});
        add("y", int64_t{m.y});
        add("width", int64_t{m.frameWidth});
        add("height", int64_t{m.frameHeight});
        add("pressure", int64_t{m.pressure});
        add("actionButton", int64_t{m.actionButton});
        add("buttons", int64_t{m.buttons});
    }
    void operator()(const ScrollMessage& m) {
        add("msg", std::string("scroll"));
        add("x", int64_t{m.x});
        add("y", int64_t{m.y});
        add("width", int64_t{m.frameWidth});
        add("height", int64_t{m.frameHeight});
        add("hscroll", int64_t{m.horizontal});
        add("vscroll", int64_t{m.vertical});
        add("buttons", int64_t{m.buttons});
    }
    void operator()(const BackOrScreenOnMessage& m) {
        add("msg", std::string("back_or_screen_on"));
        add("action", int64_t{m.action});
    }
    void operator()(const GetClipboardMessage& m) {
        add("msg", std::string("get_clipboard"));
        add("copyKey", int64_t{m.copyKey});
    }
    void operator()(const SetClipboardMessage& m) {
        add("msg", std::string("set_clipboard"));
        add("sequence", static_cast<int64_t>(m.sequence));
        add("paste", m.paste);
        add("text", m.text);
    }
    void operator()(const SetDisplayPowerMessage& m) {
        add("msg", std::string("set_display_power"));
        add("on", m.on);
    }
    void operator()(const RotateDeviceMessage&) { add("msg", std::string("rotate_device")); }
    void operator()(const ResetVideoMessage&) { add("msg", std::string("reset_video")); }
};

}  // namespace

DecodeResult decodeControlMessage(std::span<const uint8_t> bytes) {
    if (bytes.empty())
        return {};
    Reader reader(bytes.subspan(1));
    auto body = decodeBody(bytes[0], reader);
    if (auto* error = std::get_if<std::string>(&body))
        return invalid(*error);
    if (reader.short_())
        return {};
    DecodeResult result;
    result.status = DecodeResult::Status::Complete;
    result.consumed = 1 + reader.offset();
    result.message = std::move(std::get<ControlMessage>(body));
    return result;
}

LogEvent describeControlMessage(const ControlMessage& message) {
    Describer describer;
    std::visit(describer, message);
    return describer.event;
}

std::string toJson(const LogEvent& event) {
    std::string out = "{\"type\":\"" + jsonEscape(event.type) + "\"";
    for (const LogField& field : event.fields) {
        out += ",\"" + jsonEscape(field.key) + "\":";
        if (auto* number = std::get_if<int64_t>(&field.value))
            out += std::to_string(*number);
        else if (auto* text = std::get_if<std::string>(&field.value))
            out += "\"" + jsonEscape(*text) + "\"";
        else
            out += std::get<bool>(field.value) ? "true" : "false";
    }
    return out + "}";
}

}  // namespace zelvo::sim
