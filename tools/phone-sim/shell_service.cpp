#include "tools/phone-sim/shell_service.h"

#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <thread>

#include "core/platform/socket.h"
#include "core/platform/unique_fd.h"
#include "tools/phone-sim/shell.h"

namespace zelvo::sim {

namespace {

// Shell protocol v2 packet ids.
constexpr uint8_t kStdin = 0;
constexpr uint8_t kStdout = 1;
constexpr uint8_t kStderr = 2;
constexpr uint8_t kExit = 3;
constexpr uint8_t kCloseStdin = 4;
constexpr std::size_t kPacketHeader = 5;

std::string packet(uint8_t id, std::string_view data) {
    std::string out(1, static_cast<char>(id));
    const auto size = static_cast<uint32_t>(data.size());
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((size >> shift) & 0xFF));
    out += data;
    return out;
}

// Copies the host's standard input from the stream into a socket pair, so
// commands and programs read it as a descriptor; ends at close-stdin, the
// end of the stream, or a malformed packet.
void pumpStdin(Stream& stream, ShellMode mode, int fd) {
    StreamReader reader(stream);
    bool open = true;
    while (true) {
        if (mode != ShellMode::V2) {
            auto chunk = reader.readSome();
            if (!chunk)
                break;
            if (open && !platform::sendAll(fd, *chunk))
                open = false;
            continue;
        }
        const auto header = reader.read(kPacketHeader);
        if (!header)
            break;
        uint32_t size = 0;
        for (int i = 4; i >= 1; --i)
            size = (size << 8) | static_cast<uint8_t>((*header)[static_cast<std::size_t>(i)]);
        if (size > kMaxPayload)
            break;
        const auto data = reader.read(size);
        if (!data)
            break;
        const auto id = static_cast<uint8_t>((*header)[0]);
        if (id == kStdin && open && !platform::sendAll(fd, *data))
            open = false;
        if (id == kCloseStdin && open) {
            ::shutdown(fd, SHUT_WR);
            open = false;
        }
    }
    ::shutdown(fd, SHUT_WR);
}

}  // namespace

void runShellService(Stream& stream, ShellMode mode, const std::string& command,
                     ShellEnvironment& environment) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return;
    platform::UniqueFd stdinRead(pair[0]);
    platform::UniqueFd stdinWrite(pair[1]);
    std::thread stdinPump([&] { pumpStdin(stream, mode, stdinWrite.get()); });

    std::mutex writeMutex;  // a program's stdout and stderr come from two threads
    auto writer = [&](uint8_t id) {
        return [&, id](std::string_view data) {
            if (data.empty())
                return true;
            std::lock_guard lock(writeMutex);
            if (mode == ShellMode::V2)
                return stream.write(packet(id, data));
            if (mode == ShellMode::Exec && id == kStderr)
                return true;
            return stream.write(data);
        };
    };
    ShellIo io{writer(kStdout), writer(kStderr),
               [fd = stdinRead.get()]() -> std::optional<std::string> {
                   char buffer[65536];
                   const ssize_t n = ::read(fd, buffer, sizeof buffer);
                   if (n <= 0)
                       return std::nullopt;
                   return std::string(buffer, static_cast<std::size_t>(n));
               },
               stdinRead.get()};

    Shell shell(environment);
    const int status = shell.run(command, io);
    if (mode == ShellMode::V2) {
        std::lock_guard lock(writeMutex);
        stream.write(packet(kExit, std::string(1, static_cast<char>(status & 0xFF))));
    }
    stream.close();  // also ends the stdin pump's read
    stdinPump.join();
}

}  // namespace zelvo::sim
