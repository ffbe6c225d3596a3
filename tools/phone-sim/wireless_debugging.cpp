#include "tools/phone-sim/wireless_debugging.h"

#include <fcntl.h>
#include <unistd.h>

#include <QJsonObject>
#include <QString>
#include <cstdio>
#include <random>

#include "tools/phone-sim/program_host.h"

namespace zelvo::sim {

namespace {

// How long one pairing may take, from the computer's connection to its end.
constexpr auto kPairingLimit = std::chrono::seconds(30);

QJsonObject failure(const std::string& error) {
    return {{"ok", false}, {"error", QString::fromStdString(error)}};
}

std::string readToEnd(int fd) {
    std::string out;
    char buffer[4096];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return out;
        out.append(buffer, static_cast<size_t>(n));
    }
}

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

WirelessDebugging::WirelessDebugging(PhoneServices& phone, std::string host, std::string guid,
                                     std::filesystem::path helper)
    : phone_(phone), host_(std::move(host)), guid_(std::move(guid)), helper_(std::move(helper)) {
}

WirelessDebugging::~WirelessDebugging() {
    stop();
}

std::variant<uint16_t, std::string> WirelessDebugging::startPairing(std::string password) {
    stop();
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

bool WirelessDebugging::trusts(const std::string& adbKey) const {
    std::lock_guard lock(mutex_);
    return trusted_.contains(adbKey);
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
    writeAll(child->stdinWrite().get(), password);
    child->stdinWrite().reset();
    const std::string report = readToEnd(reportRead.get());
    if (!child->waitFor(kPairingLimit))
        child->kill();
    {
        std::lock_guard lock(mutex_);
        running_ = nullptr;
    }
    const std::string line = report.substr(0, report.find('\n'));
    if (child->exitCode() != 0) {
        phone_.logEvent({{"type", "pairing"}, {"error", QString::fromStdString(line)}});
        return;
    }
    {
        std::lock_guard lock(mutex_);
        trusted_.insert(line);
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
    // {"cmd":"pairing-code"}: the phone shows a new six-digit code
    //   -> {"ok":true,"code":"048213","port":37123}
    host.registerControlCommand("pairing-code", [this](const QJsonObject&) {
        static thread_local std::mt19937 random{std::random_device{}()};
        char digits[7];
        std::snprintf(digits, sizeof digits, "%06u", static_cast<unsigned>(random() % 1000000));
        const std::string code = digits;
        const auto started = startPairing(code);
        if (const auto* error = std::get_if<std::string>(&started))
            return failure(*error);
        return QJsonObject{{"ok", true},
                           {"code", QString::fromStdString(code)},
                           {"port", std::get<uint16_t>(started)}};
    });
    // {"cmd":"scan-qr","text":"WIFI:T:ADB;S:NAME;P:PASSWORD;;"}: the user
    // scanned that QR code -> {"ok":true,"name":"NAME","port":41234}
    host.registerControlCommand("scan-qr", [this](const QJsonObject& request) {
        const auto qr = readQr(request.value("text").toString().toStdString());
        if (!qr)
            return failure("not a wireless-debugging QR code");
        const auto started = startPairing(qr->password);
        if (const auto* error = std::get_if<std::string>(&started))
            return failure(*error);
        return QJsonObject{{"ok", true},
                           {"name", QString::fromStdString(qr->name)},
                           {"port", std::get<uint16_t>(started)}};
    });
    // {"cmd":"wireless-debugging","on":false}: the user turned it off.
    host.registerControlCommand("wireless-debugging", [this](const QJsonObject& request) {
        if (request.value("on").toBool(true))
            return failure("only turning it off is simulated");
        stop();
        phone_.logEvent({{"type", "pairing"}, {"off", true}});
        return QJsonObject{{"ok", true}};
    });
}

}  // namespace zelvo::sim
