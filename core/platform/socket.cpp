#include "core/platform/socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace zelvo::platform {

UniqueFd tcpSocket() {
    return UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
}

bool connectTo(int fd, uint16_t port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0)
        return false;
    // Nothing listened and the kernel gave this end the very port it called
    // (possible for ports of its ephemeral range, such as adb's "tcp:0"
    // forwards): the socket is connected to itself.
    sockaddr_in own{};
    socklen_t length = sizeof own;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &length) == 0 &&
        own.sin_port == addr.sin_port && own.sin_addr.s_addr == addr.sin_addr.s_addr) {
        errno = ECONNREFUSED;
        return false;
    }
    return true;
}

void setNoDelay(int fd) {
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

void setReceiveTimeout(int fd, int milliseconds) {
    timeval timeout{};
    timeout.tv_sec = milliseconds / 1000;
    timeout.tv_usec = (milliseconds % 1000) * 1000;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
}

UniqueFd connectLoopback(uint16_t port, bool noDelay) {
    UniqueFd fd = tcpSocket();
    if (!fd || !connectTo(fd.get(), port))
        return {};
    if (noDelay)
        setNoDelay(fd.get());
    return fd;
}

namespace {

// Repeats `put` (send or write) after partial writes and interruptions.
template <class Put>
bool putEvery(std::span<const uint8_t> bytes, Put put) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = put(bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool sendAll(int fd, std::span<const uint8_t> bytes) {
    return putEvery(bytes, [fd](const uint8_t* data, std::size_t size) {
        return ::send(fd, data, size, MSG_NOSIGNAL);
    });
}

bool writeAll(int fd, std::span<const uint8_t> bytes) {
    return putEvery(
        bytes, [fd](const uint8_t* data, std::size_t size) { return ::write(fd, data, size); });
}

bool sendAll(int fd, std::string_view bytes) {
    return sendAll(fd, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

bool recvExact(int fd, void* buffer, std::size_t size) {
    auto* out = static_cast<uint8_t*>(buffer);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::recv(fd, out + got, size - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

bool waitReadable(int fd, std::chrono::milliseconds timeout) {
    pollfd p{fd, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&p, 1, static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    return ready != 0;  // an error reads as ready: the receive reports it
}

bool waitForSocketOrWake(int fd, int wakeFd) {
    pollfd p[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    int ready = 0;
    do {
        ready = ::poll(p, wakeFd >= 0 ? 2 : 1, -1);
    } while (ready < 0 && errno == EINTR);
    // An error reads as the socket: its receive reports it.
    return ready < 0 || p[0].revents != 0;
}

std::size_t peekWaiting(int fd, std::span<uint8_t> head) {
    int waiting = 0;
    if (::ioctl(fd, FIONREAD, &waiting) < 0 || waiting <= 0)
        return 0;
    if (!head.empty() && ::recv(fd, head.data(), head.size(), MSG_PEEK | MSG_DONTWAIT) < 0)
        return 0;
    return static_cast<std::size_t>(waiting);
}

void shutdownBoth(int fd) {
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

uint16_t adbServerPort() {
    const char* env = std::getenv("ANDROID_ADB_SERVER_PORT");
    if (env != nullptr) {
        const std::string_view text(env);
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec == std::errc() && end == text.data() + text.size() && value > 0 && value < 65536) {
            return static_cast<uint16_t>(value);
        }
    }
    return 5037;
}

}  // namespace zelvo::platform
