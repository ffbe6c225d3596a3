#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelvo {

// Every wire format of the phone's server is big-endian. One reader and one
// writer serve them all.

// The width-byte unsigned number at bytes, most significant byte first:
// {0x00, 0x00, 0x12, 0x34} with width 4 -> 0x1234.
constexpr uint64_t readBigEndian(const uint8_t* bytes, std::size_t width) {
    uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

template <std::unsigned_integral T>
constexpr T readBigEndian(const uint8_t* bytes) {
    return static_cast<T>(readBigEndian(bytes, sizeof(T)));
}

// Appends value as sizeof(T) bytes, most significant first.
template <std::unsigned_integral T>
void appendBigEndian(std::vector<uint8_t>& out, T value) {
    for (int shift = 8 * (static_cast<int>(sizeof(T)) - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace zelvo
