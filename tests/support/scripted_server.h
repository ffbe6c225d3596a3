#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/platform/unique_fd.h"

namespace zelvo::test {

// A TCP server on a free loopback port that plays a script on each accepted
// connection (one thread per connection). Stands in for the adb server or a
// phone socket when a test needs exact bytes or a misbehaving peer.
class ScriptedServer {
  public:
    using Script = std::function<void(int fd, int connectionIndex)>;

    explicit ScriptedServer(Script script);
    ~ScriptedServer();  // closes the listener and every connection, joins

    uint16_t port() const { return port_; }
    int connections() const { return accepted_.load(); }
    // Closes the listener: later connects are refused.
    void closeListener();

  private:
    void acceptLoop();

    Script script_;
    platform::UniqueFd listener_;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    std::mutex mutex_;
    std::vector<int> open_;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

}  // namespace zelvo::test
