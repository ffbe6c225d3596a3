#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/platform/socket.h"
#include "core/platform/unique_fd.h"

namespace zelvo::fuzz {

// A property every input must keep: a broken one is a finding.
inline void check(bool condition) {
    if (!condition)
        std::abort();
}

// Larger inputs get no socket: the whole input must fit in the socket's
// buffer, as nothing reads while it is written.
inline constexpr std::size_t kMaxSocketInput = 100000;

// A connected socket whose peer has sent `data` and closed: the readers under
// test see exactly these bytes, then the end of the stream. Invalid when the
// input is too large (or the socket cannot be made).
inline platform::UniqueFd socketWith(const uint8_t* data, std::size_t size) {
    if (size > kMaxSocketInput)
        return {};
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return {};
    platform::UniqueFd reader(pair[0]);
    platform::UniqueFd writer(pair[1]);
    const int buffer = static_cast<int>(kMaxSocketInput) * 2;
    ::setsockopt(writer.get(), SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    if (!platform::sendAll(writer.get(),
                           std::string_view(reinterpret_cast<const char*>(data), size)))
        return {};
    return reader;
}

}  // namespace zelvo::fuzz
