#include "tests/support/isolated_adb_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <thread>

#include "core/adb/adb_runner.h"
#include "core/platform/socket.h"

extern char** environ;

namespace zelvo::test {

namespace {

// The first port of the kernel's range for the local ends of outgoing
// connections.
int firstEphemeralPort() {
    int first = 32768;
    if (FILE* range = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        if (std::fscanf(range, "%d", &first) != 1)
            first = 32768;
        std::fclose(range);
    }
    return first;
}

// Binds 127.0.0.1:port (0: any) for a moment; the port bound, or 0.
uint16_t bindLoopback(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    socklen_t len = sizeof addr;
    uint16_t bound = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        bound = ntohs(addr.sin_port);
    ::close(fd);
    return bound;
}

}  // namespace

// Below the kernel's range for outgoing connections, as adb's own ports are
// (5037, 5555-5585): a client connecting to a port of that range while
// nothing listens there may be given that very port as its own end and
// connect to itself. adb's server, reconnecting to a simulated phone unplugged
// for a moment, then lists itself as a device in the state "host", for good.
uint16_t freeLoopbackPort() {
    const int below = firstEphemeralPort();
    constexpr int kLowest = 10000;  // clear of well-known ports and adb's own
    if (below - 1 > kLowest) {
        std::random_device device;
        std::uniform_int_distribution<int> pick(kLowest, below - 1);
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (const uint16_t port = bindLoopback(static_cast<uint16_t>(pick(device))))
                return port;
        }
    }
    return bindLoopback(0);
}

CommandResult runCommand(const std::vector<std::string>& argv, const std::string& input) {
    int out[2], in[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    std::thread writer([fd = in[1], &input] {
        std::size_t done = 0;
        while (done < input.size()) {
            const ssize_t n = ::write(fd, input.data() + done, input.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
    });
    CommandResult result;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0)
            result.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    writer.join();
    if (rc != 0)
        return result;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

bool waitUntil(const std::function<bool()>& cond, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

IsolatedAdbServer::IsolatedAdbServer() : port_(freeLoopbackPort()) {
    ::setenv("ANDROID_ADB_SERVER_PORT", std::to_string(port_).c_str(), 1);
    start();
}

IsolatedAdbServer::~IsolatedAdbServer() {
    kill();
}

CommandResult IsolatedAdbServer::adb(const std::string& arguments) const {
    std::vector<std::string> argv{"adb", "-P", std::to_string(port_)};
    std::istringstream words(arguments);  // tests' own words: blanks separate them
    for (std::string word; words >> word;)
        argv.push_back(word);
    return runCommand(argv);
}

void IsolatedAdbServer::start() const {
    adb("start-server");
}

void IsolatedAdbServer::kill() const {
    adb("kill-server");
    waitUntil([this] { return !platform::connectLoopback(port_); });
}

}  // namespace zelvo::test
