#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/platform/unique_fd.h"

namespace zelvo::platform {

// Blocking TCP helpers for loopback connections (the adb server, forwarded
// phone sockets). Every descriptor is close-on-exec; writes never raise
// SIGPIPE. A blocked receive is ended by shutdownBoth() from another thread.

// Connects to 127.0.0.1:port. Returns an invalid fd on failure.
UniqueFd connectLoopback(uint16_t port, bool noDelay = false);

// The steps of connectLoopback, for callers that must publish the socket
// (so another thread can shut it down) before connecting: a new TCP socket,
// then a connect to 127.0.0.1:port.
UniqueFd tcpSocket();
bool connectTo(int fd, uint16_t port);

// Socket options: Nagle off; a receive timeout (0 = wait for ever).
void setNoDelay(int fd);
void setReceiveTimeout(int fd, int milliseconds);

// Sends every byte, repeating after partial sends. False when a send fails.
bool sendAll(int fd, std::span<const uint8_t> bytes);
bool sendAll(int fd, std::string_view bytes);

// The same with write(2), for pipes and files. A pipe whose reader went away
// gives false (EPIPE) on threads that block SIGPIPE.
bool writeAll(int fd, std::span<const uint8_t> bytes);

// Receives exactly size bytes. False when the peer closed or a receive failed.
bool recvExact(int fd, void* buffer, std::size_t size);

// Waits until the socket has something to read (or was closed or shut
// down). False when the time ran out first.
bool waitReadable(int fd, std::chrono::milliseconds timeout);

// Waits without a time limit until the socket has something to read (or was
// closed or shut down: a stop request shuts it down) or wakeFd becomes
// readable. True for the socket, false for the wake; a wakeFd below 0 is
// never waited for.
bool waitForSocketOrWake(int fd, int wakeFd);

// Without blocking: the number of bytes waiting in the socket's receive
// buffer, the first of them copied into head (as many as fit; they stay
// waiting). 0 when none wait or the socket failed.
std::size_t peekWaiting(int fd, std::span<uint8_t> head);

// Shuts the socket down in both directions; wakes a receive blocked in
// another thread. Harmless on an invalid descriptor.
void shutdownBoth(int fd);

// The port of the adb server: ANDROID_ADB_SERVER_PORT when set to a valid
// port, otherwise 5037.
uint16_t adbServerPort();

}  // namespace zelvo::platform
