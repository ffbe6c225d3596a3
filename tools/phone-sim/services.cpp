#include "tools/phone-sim/services.h"

#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <thread>

#include "core/platform/socket.h"
#include "tools/phone-sim/abstract_sockets.h"
#include "tools/phone-sim/shell_service.h"
#include "tools/phone-sim/sync_service.h"

namespace zelvo::sim {

namespace {

// Bytes both ways between an adb stream and a program's socket.
void pumpSocket(Stream& stream, platform::UniqueFd socket) {
    const int fd = socket.get();
    stream.setCloseHandler([fd] { platform::shutdownBoth(fd); });
    std::thread toHost([&stream, fd] {
        char buffer[64 * 1024];
        ssize_t n;
        while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
            if (!stream.write(std::string_view(buffer, static_cast<std::size_t>(n))))
                break;
        }
        stream.close();
    });
    while (auto chunk = stream.read()) {
        if (!platform::sendAll(fd, *chunk))
            break;
    }
    platform::shutdownBoth(fd);
    toHost.join();
}

std::optional<Service> shellService(const std::string& destination, ServiceHost& host) {
    const auto colon = destination.find(':');
    const std::string options = destination.substr(0, colon);  // "shell,v2,TERM=xterm,raw"
    const std::string command = destination.substr(colon + 1);
    const ShellMode mode =
        options.find(",v2") != std::string::npos ? ShellMode::V2 : ShellMode::Raw;
    if (command.empty())
        return std::nullopt;  // no interactive shell on this phone
    return [command, mode, &host](Stream& stream) {
        runShellService(stream, mode, command, host.shellEnvironment());
    };
}

Service reply(std::string text, std::function<void()> after = {}) {
    return [text = std::move(text), after = std::move(after)](Stream& stream) {
        stream.write(text);
        stream.close();
        if (after)
            after();
    };
}

}  // namespace

std::optional<Service> routeService(const std::string& destination, ServiceHost& host) {
    if (destination.starts_with("shell:") || destination.starts_with("shell,"))
        return shellService(destination, host);
    if (destination.starts_with("exec:")) {
        const std::string command = destination.substr(5);
        return [command, &host](Stream& stream) {
            runShellService(stream, ShellMode::Exec, command, host.shellEnvironment());
        };
    }
    if (destination == "sync:")
        return [&host](Stream& stream) { runSyncService(stream, host.vfs(), host.state()); };
    if (destination.starts_with("localabstract:")) {
        auto socket = std::make_shared<platform::UniqueFd>(
            host.abstractSockets().connect(destination.substr(14)));
        if (!socket->valid())
            return std::nullopt;
        return [socket](Stream& stream) { pumpSocket(stream, std::move(*socket)); };
    }
    if (destination.starts_with("tcpip:")) {
        const std::string port = destination.substr(6);
        int value = 0;
        for (const char c : port)
            value = c >= '0' && c <= '9' && value < 65536 ? value * 10 + (c - '0') : 65536;
        if (port.empty() || value < 1 || value > 65535)
            return reply("invalid port\n");
        return reply("restarting in TCP mode port: " + port + "\n",
                     [&host, value] { host.startWifi(static_cast<uint16_t>(value)); });
    }
    if (destination == "usb:")
        return reply("restarting in USB mode\n", [&host] { host.stopWifi(); });
    return std::nullopt;
}

}  // namespace zelvo::sim
