#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::adb {

// Framing of the adb server's host protocol ("smart sockets"), shared by the
// device tracker, the simulator and the app's file sync.
//
// Request: the service name preceded by its byte length as exactly four
// lowercase hex digits: "host:track-devices-l" -> "0014host:track-devices-l".
// Reply: a 4-byte status, "OKAY" or "FAIL" (followed by a framed reason).
// Streamed messages: four hex digits (either case) of payload length, then
// the payload; "0000" is a valid empty message.

inline constexpr std::size_t kMaxFramedLength = 0xFFFF;

// The framed request, or nothing when the service is longer than 0xFFFF bytes.
std::optional<std::string> frameRequest(std::string_view service);

// Reads a four-hex-digit length ("001a" or "001A" -> 26). Nothing when any
// byte is not a hex digit.
std::optional<std::size_t> parseHexLength(std::string_view fourBytes);

// Blocking client helpers on a connected socket. Each returns false (or
// nothing) on a short read, a closed connection or a malformed frame.
bool sendRequest(int fd, std::string_view service);
bool readOkay(int fd);  // true only for "OKAY"
std::optional<std::string> readFramed(int fd);

}  // namespace zelvo::adb
