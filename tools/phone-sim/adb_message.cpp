#include "tools/phone-sim/adb_message.h"

#include <cstdio>

#include "core/platform/socket.h"

namespace zelvo::sim {

namespace {

void putWord(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

uint32_t getWord(std::string_view bytes, std::size_t offset) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(bytes[offset + static_cast<std::size_t>(i)]);
    return value;
}

bool knownCommand(uint32_t command) {
    switch (command) {
        case kCnxn:
        case kAuth:
        case kOpen:
        case kOkay:
        case kWrte:
        case kClse:
        case kStls:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string encodeMessage(const AdbMessage& message) {
    uint32_t sum = 0;
    for (const char c : message.payload)
        sum += static_cast<uint8_t>(c);
    std::string out;
    out.reserve(kHeaderSize + message.payload.size());
    putWord(out, message.command);
    putWord(out, message.arg0);
    putWord(out, message.arg1);
    putWord(out, static_cast<uint32_t>(message.payload.size()));
    putWord(out, sum);
    putWord(out, message.command ^ 0xFFFFFFFFu);
    out += message.payload;
    return out;
}

std::optional<AdbHeader> parseHeader(std::string_view bytes) {
    if (bytes.size() != kHeaderSize)
        return std::nullopt;
    AdbHeader header{getWord(bytes, 0), getWord(bytes, 4), getWord(bytes, 8), getWord(bytes, 12)};
    if (getWord(bytes, 20) != (header.command ^ 0xFFFFFFFFu) || !knownCommand(header.command) ||
        header.length > kMaxPayload)
        return std::nullopt;
    return header;
}

std::optional<AdbMessage> readMessage(int fd) {
    std::string raw(kHeaderSize, '\0');
    if (!platform::recvExact(fd, raw.data(), raw.size()))
        return std::nullopt;
    const auto header = parseHeader(raw);
    if (!header)
        return std::nullopt;
    AdbMessage message{header->command, header->arg0, header->arg1,
                       std::string(header->length, '\0')};
    if (header->length > 0 && !platform::recvExact(fd, message.payload.data(), header->length))
        return std::nullopt;
    return message;
}

std::string commandName(uint32_t command) {
    if (knownCommand(command)) {
        std::string name;
        putWord(name, command);
        return name;
    }
    char hex[11];
    std::snprintf(hex, sizeof hex, "0x%08x", command);
    return hex;
}

}  // namespace zelvo::sim
