#pragma once

// Small helpers shared by the control tests.

#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include "core/platform/unique_fd.h"

namespace zelvo::test {

// "09 00 0A" -> {0x09, 0x00, 0x0A}; spaces are ignored.
inline std::vector<uint8_t> hexBytes(std::string_view hex) {
    auto nibble = [](char c) -> uint8_t {
        if (c >= '0' && c <= '9')
            return static_cast<uint8_t>(c - '0');
        if (c >= 'A' && c <= 'F')
            return static_cast<uint8_t>(c - 'A' + 10);
        if (c >= 'a' && c <= 'f')
            return static_cast<uint8_t>(c - 'a' + 10);
        throw std::invalid_argument("bad hex digit");
    };
    std::vector<uint8_t> bytes;
    char high = 0;
    for (char c : hex) {
        if (c == ' ')
            continue;
        if (high == 0) {
            high = c;
        } else {
            bytes.push_back(static_cast<uint8_t>(nibble(high) << 4 | nibble(c)));
            high = 0;
        }
    }
    if (high != 0)
        throw std::invalid_argument("odd number of hex digits");
    return bytes;
}

// A connected stream pair: one end for the code under test, one for the
// test acting as the phone.
struct SocketPair {
    platform::UniqueFd ours;
    platform::UniqueFd peer;
};

inline SocketPair makeSocketPair() {
    int fds[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        throw std::runtime_error("socketpair failed");
    }
    return {platform::UniqueFd(fds[0]), platform::UniqueFd(fds[1])};
}

// Polls a condition until it holds or a generous bound passes; the bound only
// keeps a broken build from hanging, it is never what a test measures.
template <typename Predicate>
bool waitUntil(Predicate condition, std::chrono::seconds bound = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace zelvo::test
