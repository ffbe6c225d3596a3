#include "tools/phone-sim/wireless_debugging.h"

#include <fcntl.h>
#include <unistd.h>

#include <QJsonObject>
#include <QString>
#include <cstdio>
#include <random>

#include "core/platform/socket.h"
#include "tools/phone-sim/program_host.h"
#include "tools/phone-sim/tls_connect.h"

namespace zelvo::sim {

namespace {

// How long one pairing may take, from the computer's connection to its end.
constexpr auto kPairingLimit = std::chrono::seconds(30);

QJsonObject failure(const std::string& error) {
    return {{"ok", false}, {"error", QString::fromStdString(error)}};
}

bool writeText(int fd, std::string_view text) {
    return platform::writeAll(
        fd, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// One line from a pipe, without its newline; what came before the end when
// the pipe ends first.
std::string readLine(int fd) {
    std::string out;
    char c = 0;
    while (true) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            return out;
        out += c;
    }
}

}  // namespace

WirelessDebugging::WirelessDebugging(PhoneServices& phone, std::string host, std::string guid,
                                     std::filesystem::path helper, Attach attach)
    : phone_(phone),
      host_(std::move(host)),
      guid_(std::move(guid)),
      helper_(std::move(helper)),
      attach_(std::move(attach)) {
}

WirelessDebugging::~WirelessDebugging() {
    stop();
}

std::variant<uint16_t, std::string> WirelessDebugging::startPairing(std::string password) {
    stopPairing();
    auto listener = std::make_unique<TcpListener>(
        host_, 0,
        [this, password](platform::UniqueFd socket) { pairOne(std::move(socket), password); });
    if (!listener->start())
        return "cannot listen for pairing: " + listener->error();
    const uint16_t port = listener->port();
    std::lock_guard lock(mutex_);
    stopping_ = false;
    listener_ = std::move(listener);
    phone_.logEvent({{"type", "pairing"}, {"listen", port}});
    return port;
}

void WirelessDebugging::stop() {
    stopPairing();
    stopConnecting();
}

std::variant<uint16_t, std::string> WirelessDebugging::turnOn(bool newPort) {
    {
        std::lock_guard lock(mutex_);
        if (connect_ && !newPort)
            return connect_->port();
    }
    stopConnecting();
    auto listener = std::make_unique<TcpListener>(
        host_, 0, [this](platform::UniqueFd socket) { connectOne(std::move(socket)); });
    if (!listener->start())
        return "cannot listen for connections: " + listener->error();
    const uint16_t port = listener->port();
    std::lock_guard lock(mutex_);
    connect_ = std::move(listener);
    phone_.logEvent({{"type", "wireless"}, {"listen", port}});
    return port;
}

void WirelessDebugging::stopConnecting() {
    std::unique_ptr<TcpListener> listener;
    {
        std::lock_guard lock(mutex_);
        listener = std::move(connect_);
    }
    listener.reset();  // joins its accept thread: no new connections
    reapConnections(true);
}

// Ends the finished connections' threads, or every connection's when `all`.
void WirelessDebugging::reapConnections(bool all) {
    std::list<Connection> ending;
    {
        std::lock_guard lock(mutex_);
        for (auto it = connections_.begin(); it != connections_.end();) {
            if (all || it->done.load())
                ending.splice(ending.end(), connections_, it++);
            else
                ++it;
        }
    }
    for (auto& c : ending) {
        platform::shutdownBoth(c.socket.get());
        c.thread.join();
    }
}

void WirelessDebugging::connectOne(platform::UniqueFd socket) {
    reapConnections(false);
    std::lock_guard lock(mutex_);
    auto& c = connections_.emplace_back();
    c.socket = std::move(socket);
    c.thread = std::thread([this, &c] {
        const auto trusted = [this](const std::string& modulus) {
            std::lock_guard guard(mutex_);
            return trusted_.contains(modulus);
        };
        const TlsConnectResult r = serveTlsConnection(c.socket.get(), trusted, attach_);
        phone_.logEvent({{"type", "wireless"},
                         {r.attached ? "ended" : "refused", QString::fromStdString(r.why)}});
        platform::shutdownBoth(c.socket.get());  // the computer learns at once
        c.done = true;
    });
}

void WirelessDebugging::stopPairing() {
    std::unique_ptr<TcpListener> listener;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        if (running_)
            running_->kill();  // its end wakes the accept thread
        listener = std::move(listener_);
    }
    listener.reset();  // joins the accept thread
}

// Runs on the pairing port's accept thread, so one pairing at a time.
void WirelessDebugging::pairOne(platform::UniqueFd socket, const std::string& password) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return;
    platform::UniqueFd reportRead(pipeEnds[0]);
    platform::UniqueFd reportWrite(pipeEnds[1]);
    platform::SpawnOptions options;
    options.argv = {helper_.string(), guid_};
    options.wantStdin = true;
    options.stdoutTo = socket.get();
    options.stderrTo = reportWrite.get();
    options.jobBound = true;
    auto child = platform::spawnProcess(options);
    socket.reset();
    reportWrite.reset();
    if (!child) {
        phone_.logEvent({{"type", "pairing"},
                         {"error", "cannot start " + QString::fromStdString(helper_.string())}});
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            child->kill();
        running_ = child.get();
    }
    // The key is trusted before the computer hears that it paired, so it may
    // connect straight away.
    writeText(child->stdinWrite().get(), password + "\n");
    std::string line = readLine(reportRead.get());
    if (line.starts_with("key ")) {
        const std::string modulus = adbKeyModulus(line.substr(4));
        if (!modulus.empty()) {
            std::lock_guard lock(mutex_);
            trusted_.insert(modulus);
        }
        writeText(child->stdinWrite().get(), modulus.empty() ? "refused\n" : "kept\n");
        line = readLine(reportRead.get());
    }
    child->stdinWrite().reset();
    if (!child->waitFor(kPairingLimit))
        child->kill();
    {
        std::lock_guard lock(mutex_);
        running_ = nullptr;
    }
    if (child->exitCode() != 0) {
        const std::string reason = line.starts_with("refused ") ? line.substr(8) : line;
        phone_.logEvent({{"type", "pairing"}, {"error", QString::fromStdString(reason)}});
        return;
    }
    phone_.logEvent({{"type", "pairing"}, {"paired", true}});
}

std::optional<WirelessDebugging::QrCode> WirelessDebugging::readQr(const std::string& text) {
    static const std::string kStart = "WIFI:T:ADB;";
    if (!text.starts_with(kStart) || !text.ends_with(";;"))
        return std::nullopt;
    QrCode qr;
    size_t at = kStart.size();
    while (at < text.size() - 1) {
        const size_t end = text.find(';', at);
        const std::string field = text.substr(at, end - at);
        if (field.starts_with("S:"))
            qr.name = field.substr(2);
        else if (field.starts_with("P:"))
            qr.password = field.substr(2);
        at = end + 1;
    }
    if (qr.name.empty() || qr.password.empty())
        return std::nullopt;
    return qr;
}

void WirelessDebugging::registerControlCommands(ProgramHost& host) {
    // Pairing happens on the wireless-debugging screen: it is on from then.
    const auto pairingReply = [this](const std::variant<uint16_t, std::string>& pairing,
                                     QJsonObject reply) {
        const auto connect = turnOn();
        if (const auto* error = std::get_if<std::string>(&pairing))
            return failure(*error);
        if (const auto* error = std::get_if<std::string>(&connect))
            return failure(*error);
        reply["ok"] = true;
        reply["port"] = std::get<uint16_t>(pairing);
        reply["connectPort"] = std::get<uint16_t>(connect);
        return reply;
    };
    // {"cmd":"pairing-code"}: the phone shows a new six-digit code
    //   -> {"ok":true,"code":"048213","port":37123,"connectPort":41234}
    host.registerControlCommand("pairing-code", [this, pairingReply](const QJsonObject&) {
        static thread_local std::mt19937 random{std::random_device{}()};
        char digits[7];
        std::snprintf(digits, sizeof digits, "%06u", static_cast<unsigned>(random() % 1000000));
        return pairingReply(startPairing(digits), {{"code", digits}});
    });
    // {"cmd":"scan-qr","text":"WIFI:T:ADB;S:NAME;P:PASSWORD;;"}: the user
    // scanned that QR code -> {"ok":true,"name":"NAME","port":37123,"connectPort":41234}
    host.registerControlCommand("scan-qr", [this, pairingReply](const QJsonObject& request) {
        const auto qr = readQr(request.value("text").toString().toStdString());
        if (!qr)
            return failure("not a wireless-debugging QR code");
        return pairingReply(startPairing(qr->password),
                            {{"name", QString::fromStdString(qr->name)}});
    });
    // {"cmd":"wireless-debugging","on":B}: the user turned it on
    // (-> {"ok":true,"port":41234}, the connect port) or off.
    host.registerControlCommand("wireless-debugging", [this](const QJsonObject& request) {
        if (!request.value("on").toBool()) {
            stop();
            phone_.logEvent({{"type", "wireless"}, {"off", true}});
            return QJsonObject{{"ok", true}};
        }
        const auto connect = turnOn();
        if (const auto* error = std::get_if<std::string>(&connect))
            return failure(*error);
        return QJsonObject{{"ok", true}, {"port", std::get<uint16_t>(connect)}};
    });
    // {"cmd":"rotate-connect-port"}: as after a reboot, another connect port
    // -> {"ok":true,"port":45678}
    host.registerControlCommand("rotate-connect-port", [this](const QJsonObject&) {
        const auto connect = turnOn(true);
        if (const auto* error = std::get_if<std::string>(&connect))
            return failure(*error);
        return QJsonObject{{"ok", true}, {"port", std::get<uint16_t>(connect)}};
    });
}

}  // namespace zelvo::sim
