#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <span>
#include <stop_token>
#include <string_view>

namespace zelvo::sim {

// Writes every byte, retrying partial writes. False once the peer is gone;
// never raises SIGPIPE on sockets.
bool writeAll(int fd, std::span<const uint8_t> bytes);
bool writeAll(int fd, std::string_view text);

// Reads exactly bytes.size() bytes. False at end of stream or on an error.
bool readExact(int fd, std::span<uint8_t> bytes);

// Reads what is there, blocking for at least one byte: the count, 0 at end of
// stream, -1 on an error.
ssize_t readSome(int fd, std::span<uint8_t> bytes);

// CLOCK_MONOTONIC, the clock of every presentation time the phone sends.
int64_t monotonicNanos();
inline int64_t monotonicMicros() {
    return monotonicNanos() / 1000;
}

// Sleeps until the deadline; false when stop was requested first.
bool sleepUntil(std::chrono::steady_clock::time_point deadline, std::stop_token stop);

// Gives the calling thread a name that shows in debuggers and `top -H`
// (at most 15 characters).
void nameThisThread(const char* name);

}  // namespace zelvo::sim
