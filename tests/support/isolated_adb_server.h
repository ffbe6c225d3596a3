#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zelvo::test {

// A TCP port on 127.0.0.1 that nobody listens on right now.
uint16_t freeLoopbackPort();

struct CommandResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr, interleaved
};

// Runs a program (found on PATH when argv[0] has no slash) to its end.
CommandResult runCommand(const std::vector<std::string>& argv, const std::string& input = {});

// Polls cond every 20 ms until it holds or the timeout passes.
bool waitUntil(const std::function<bool()>& cond,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

// A real adb server of our own on a free port, never the user's on 5037.
// ANDROID_ADB_SERVER_PORT is set for this process, so the code under test
// and every adb child use it. The destructor kills it.
class IsolatedAdbServer {
  public:
    IsolatedAdbServer();
    ~IsolatedAdbServer();
    IsolatedAdbServer(const IsolatedAdbServer&) = delete;
    IsolatedAdbServer& operator=(const IsolatedAdbServer&) = delete;

    uint16_t port() const { return port_; }
    // Runs the system's adb client against this server ("devices -l", ...);
    // blanks separate the arguments.
    CommandResult adb(const std::string& arguments) const;
    void start() const;
    void kill() const;  // kill-server, and waits until the port is closed

  private:
    uint16_t port_;
};

}  // namespace zelvo::test
