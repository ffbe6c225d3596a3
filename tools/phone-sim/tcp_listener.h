#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "core/platform/unique_fd.h"

namespace zelvo::sim {

// A TCP listener with its accept thread; each connection goes to onAccept.
class TcpListener {
  public:
    using OnAccept = std::function<void(platform::UniqueFd)>;
    TcpListener(std::string host, uint16_t port, OnAccept onAccept);
    ~TcpListener();  // stop()
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    // Binds and starts accepting. False (with errno's text in error()) on failure.
    bool start();
    void stop();
    const std::string& error() const { return error_; }
    // The port it listens on (the one the system chose when asked for 0).
    uint16_t port() const;

  private:
    void acceptLoop();

    const std::string host_;
    const uint16_t port_;
    OnAccept onAccept_;
    platform::UniqueFd socket_;
    std::thread thread_;
    std::string error_;
};

}  // namespace zelvo::sim
