#include "tools/phone-sim/tcp_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "core/platform/socket.h"

namespace zelvo::sim {

TcpListener::TcpListener(std::string host, uint16_t port, OnAccept onAccept)
    : host_(std::move(host)), port_(port), onAccept_(std::move(onAccept)) {
}

TcpListener::~TcpListener() {
    stop();
}

bool TcpListener::start() {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port_);
    if (::inet_pton(AF_INET, host_.c_str(), &addr.sin_addr) != 1) {
        error_ = "bad address " + host_;
        return false;
    }
    socket_.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int on = 1;
    ::setsockopt(socket_.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (!socket_ || ::bind(socket_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(socket_.get(), 8) != 0) {
        error_ = std::strerror(errno);
        socket_.reset();
        return false;
    }
    thread_ = std::thread([this] { acceptLoop(); });
    return true;
}

uint16_t TcpListener::port() const {
    sockaddr_in addr{};
    socklen_t size = sizeof addr;
    if (::getsockname(socket_.get(), reinterpret_cast<sockaddr*>(&addr), &size) != 0)
        return 0;
    return ntohs(addr.sin_port);
}

void TcpListener::stop() {
    // shutdown() on a listening socket ends a blocked accept().
    platform::shutdownBoth(socket_.get());
    if (thread_.joinable())
        thread_.join();
    socket_.reset();
}

void TcpListener::acceptLoop() {
    while (true) {
        const int fd = ::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        onAccept_(platform::UniqueFd(fd));
    }
}

}  // namespace zelvo::sim
