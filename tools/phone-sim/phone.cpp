#include "tools/phone-sim/phone.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QJsonArray>
#include <cstdlib>
#include <thread>

#include "core/adb/host_protocol.h"
#include "core/platform/socket.h"

namespace zelvo::sim {

namespace fs = std::filesystem;

namespace {

fs::path makeTempRoot() {
    std::string pattern = (fs::temp_directory_path() / "zelvo-phone-sim-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return {};
    return pattern;
}

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Copies a program's output descriptor to the shell stream until the program
// closes it; when the PC stops reading, the program's writes start failing.
void pumpOutput(int fd, const std::function<bool(std::string_view)>& sink) {
    char buffer[65536];
    ssize_t n;
    bool reading = true;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
        if (reading && !sink(std::string_view(buffer, static_cast<std::size_t>(n)))) {
            reading = false;
            ::shutdown(fd, SHUT_RDWR);
        }
    }
}

}  // namespace

Phone::Phone(PhoneOptions options)
    : options_(std::move(options)),
      state_(options_.identity),
      log_(options_.logFile),
      tempRoot_(makeTempRoot()),
      authorized_(!options_.unauthorized) {
    if (options_.storage.empty())
        options_.storage = tempRoot_ / "storage";
    vfs_ = std::make_unique<Vfs>(options_.storage, tempRoot_ / "root", state_);
    media_ = std::make_unique<MediaStore>(*vfs_);
}

Phone::~Phone() {
    stop();
    std::error_code ec;
    if (!tempRoot_.empty())
        fs::remove_all(tempRoot_, ec);
}

std::optional<std::string> Phone::start() {
    return plug();
}

std::optional<std::string> Phone::plug() {
    std::lock_guard lock(mutex_);
    if (cable_)
        return std::nullopt;
    const bool emulator = options_.emulator.has_value();
    const std::string host = emulator ? "127.0.0.1" : options_.listenHost;
    const uint16_t port = emulator ? *options_.emulator : options_.listenPort;
    if (port == 0)
        return "nothing to listen on: give --emulator or --listen";
    auto listener = std::make_unique<TcpListener>(
        host, port, [this](platform::UniqueFd fd) { accept(std::move(fd), false); });
    if (!listener->start())
        return "cannot listen on " + host + ":" + std::to_string(port) + ": " + listener->error();
    cable_ = std::move(listener);
    if (emulator && !announce())
        return "cannot reach the adb server on port " + std::to_string(options_.adbPort);
    return std::nullopt;
}

// Tells the adb server about the listener: "0012host:emulator:5557". The
// server then connects to it; the serial is emulator-(PORT-1).
bool Phone::announce() const {
    auto fd = platform::connectLoopback(options_.adbPort);
    return fd && adb::sendRequest(fd.get(), "host:emulator:" + std::to_string(*options_.emulator));
}

void Phone::unplug() {
    std::unique_ptr<TcpListener> cable;
    bool onWifi = false;
    {
        std::lock_guard lock(mutex_);
        cable = std::move(cable_);
        onWifi = wifi_ != nullptr;
    }
    cable.reset();  // stops accepting
    drop(false);
    // The programs lose their shell sessions with the cable: a server still
    // waiting for its first connection must not wait forever. (Reached over
    // Wi-Fi too, the phone keeps them.)
    if (!onWifi)
        sockets_.closeAll();
    reap();
}

void Phone::stop() {
    std::unique_ptr<TcpListener> cable, wifi;
    {
        std::lock_guard lock(mutex_);
        cable = std::move(cable_);
        wifi = std::move(wifi_);
    }
    cable.reset();
    wifi.reset();
    sockets_.closeAll();
    std::list<Connection> all;
    {
        std::lock_guard lock(mutex_);
        all.swap(connections_);
    }
    all.clear();  // each Transport stops and joins
}

void Phone::approve() {
    authorized_ = true;
    std::lock_guard lock(mutex_);
    for (auto& c : connections_)
        c.transport->approve();
}

bool Phone::startWifi(uint16_t port) {
    if (options_.identity.wifiIp.empty())
        return false;
    auto listener = std::make_unique<TcpListener>(
        options_.identity.wifiIp, port,
        [this](platform::UniqueFd fd) { accept(std::move(fd), true); });
    if (!listener->start()) {
        logEvent({{"type", "wifi"}, {"error", q(listener->error())}});
        return false;
    }
    std::unique_ptr<TcpListener> old;
    {
        std::lock_guard lock(mutex_);
        old = std::exchange(wifi_, std::move(listener));
    }
    logEvent({{"type", "wifi"}, {"listen", port}});
    return true;
}

void Phone::stopWifi() {
    std::unique_ptr<TcpListener> wifi;
    {
        std::lock_guard lock(mutex_);
        wifi = std::move(wifi_);
    }
    wifi.reset();
    drop(true);
}

void Phone::drop(bool wifi) {
    std::lock_guard lock(mutex_);
    for (auto& c : connections_)
        if (c.wifi == wifi)
            c.transport->drop();
}

void Phone::accept(platform::UniqueFd socket, bool wifi) {
    reap();
    auto transport = std::make_unique<Transport>(std::move(socket), *this);
    transport->start();
    std::lock_guard lock(mutex_);
    connections_.push_back({std::move(transport), wifi});
}

void Phone::reap() {
    std::list<Connection> finished;
    {
        std::lock_guard lock(mutex_);
        for (auto it = connections_.begin(); it != connections_.end();) {
            if (it->transport->finished())
                finished.splice(finished.end(), connections_, it++);
            else
                ++it;
        }
    }
    finished.clear();
}

std::string Phone::banner() const {
    const auto& id = options_.identity;
    return "device::ro.product.name=" + state_.property("ro.product.name") +
           ";ro.product.model=" + id.model +
           ";ro.product.device=" + state_.property("ro.product.device") + ";features=shell_v2,cmd";
}

std::optional<Service> Phone::openService(const std::string& destination) {
    auto service = routeService(destination, *this);
    logEvent({{"type", "service"}, {"service", q(destination)}, {"accepted", service.has_value()}});
    return service;
}

void Phone::logTransport(const std::string& what, const std::string& detail) {
    logEvent({{"type", "transport"}, {"event", q(what)}, {"detail", q(detail)}});
}

void Phone::registerProgram(std::string className, ProgramMain main) {
    programs_[std::move(className)] = std::move(main);
}

void Phone::registerControlCommand(std::string name, ControlHandler handler) {
    controlCommands_[std::move(name)] = std::move(handler);
}

const ControlHandler* Phone::controlCommand(const std::string& name) const {
    const auto it = controlCommands_.find(name);
    return it == controlCommands_.end() ? nullptr : &it->second;
}

std::optional<int> Phone::runProgram(const std::string& className,
                                     const std::vector<std::string>& args,
                                     const std::string& loadedFile, ShellIo& io) {
    const auto it = programs_.find(className);
    if (it == programs_.end())
        return std::nullopt;
    int out[2], err[2], in[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, out) != 0)
        return 1;
    platform::UniqueFd outOurs(out[0]), outTheirs(out[1]);
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, err) != 0)
        return 1;
    platform::UniqueFd errOurs(err[0]), errTheirs(err[1]);
    platform::UniqueFd emptyIn;
    int inFd = io.inFd;
    if (inFd < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) == 0) {
        emptyIn.reset(in[0]);
        ::close(in[1]);  // a program in a pipeline gets an empty standard input
        inFd = emptyIn.get();
    }

    QJsonArray jsonArgs;
    for (const auto& a : args)
        jsonArgs.append(q(a));
    logEvent(
        {{"type", "program"}, {"event", "start"}, {"class", q(className)}, {"args", jsonArgs}});
    const int id = state_.programStarted(className, args);
    std::thread outPump([&] { pumpOutput(outOurs.get(), io.out); });
    std::thread errPump([&] { pumpOutput(errOurs.get(), io.err); });

    ProgramContext context{args, ProgramIo{inFd, outTheirs.get(), errTheirs.get()}, *this,
                           loadedFile};
    const int status = it->second(context);

    outTheirs.reset();
    errTheirs.reset();
    outPump.join();
    errPump.join();
    state_.programEnded(id);
    logEvent({{"type", "program"}, {"event", "end"}, {"class", q(className)}, {"status", status}});
    return status;
}

}  // namespace zelvo::sim
