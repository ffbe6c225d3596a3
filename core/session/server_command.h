#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/adb/adb_runner.h"
#include "core/session/session_options.h"

namespace zelvo::server {

// The phone-side video server we start through adb, and how we talk to it.
inline constexpr std::string_view kVersion = "5.0.1";
inline constexpr std::string_view kServerFile = "scrcpy-server";  // beside the program

// Codec ids the server writes after the device name, compared as big-endian
// 32-bit numbers: "h264" = 68 32 36 34, "h265" = 68 32 36 35.
inline constexpr uint32_t kCodecH264 = 0x68323634;
inline constexpr uint32_t kCodecH265 = 0x68323635;

inline constexpr std::size_t kDeviceNameSize = 64;

// A connection id: "7c3e" and four lowercase hex digits of random, e.g.
// "7c3e01ab". Every attempt draws its own; stale-forward and jar clean-up
// recognise ours by the "7c3e" prefix.
std::string makeScid(uint16_t random);

// Where the server is pushed on the phone: /data/local/tmp/zelvo-mirror-SCID.jar
std::string remotePath(std::string_view scid);

// The adb command (after "-s SERIAL") that runs the server: "shell" and one
// line for the phone's shell, options in the order the server documents,
// e.g. for the defaults:
//   "shell", "CLASSPATH=/data/local/tmp/zelvo-mirror-7c3e01ab.jar app_process /
//   com.genymobile.scrcpy.Server 5.0.1 scid=7c3e01ab log_level=info audio=false
//   control=true tunnel_forward=true max_size=2400 max_fps=65
//   video_bit_rate=8000000"
AdbCommand videoServerCommand(std::string_view scid, const SessionOptions& options, bool h265);

// The local port adb printed for "forward tcp:0 ...": the leading decimal
// number, 0 when the output does not start with a digit ("27183\n" -> 27183,
// "error: ..." -> 0). Values beyond 65535 are not ports either: 0.
uint16_t parseForwardPort(std::string_view adbOutput);

// The device name: the text before the first zero byte of the 64 bytes.
std::string deviceName(const char (&bytes)[kDeviceNameSize]);

}  // namespace zelvo::server
