#include "core/adb/host_protocol.h"

#include <array>
#include <cstdio>

#include "core/platform/socket.h"

namespace zelvo::adb {

std::optional<std::string> frameRequest(std::string_view service) {
    if (service.size() > kMaxFramedLength)
        return std::nullopt;
    char prefix[5];
    std::snprintf(prefix, sizeof prefix, "%04x", static_cast<unsigned>(service.size()));
    std::string request(prefix, 4);
    request.append(service);
    return request;
}

std::optional<std::size_t> parseHexLength(std::string_view fourBytes) {
    if (fourBytes.size() != 4)
        return std::nullopt;
    std::size_t value = 0;
    for (const char c : fourBytes) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        value = value * 16 + static_cast<std::size_t>(digit);
    }
    return value;
}

bool sendRequest(int fd, std::string_view service) {
    const auto request = frameRequest(service);
    return request && platform::sendAll(fd, *request);
}

bool readOkay(int fd) {
    std::array<char, 4> status{};
    return platform::recvExact(fd, status.data(), status.size()) &&
           std::string_view(status.data(), status.size()) == "OKAY";
}

std::optional<std::string> readFramed(int fd) {
    std::array<char, 4> header{};
    if (!platform::recvExact(fd, header.data(), header.size()))
        return std::nullopt;
    const auto length = parseHexLength(std::string_view(header.data(), header.size()));
    if (!length)
        return std::nullopt;
    std::string payload(*length, '\0');  // at most 0xFFFF bytes by construction
    if (*length > 0 && !platform::recvExact(fd, payload.data(), payload.size())) {
        return std::nullopt;
    }
    return payload;
}

}  // namespace zelvo::adb
