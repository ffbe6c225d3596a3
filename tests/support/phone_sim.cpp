#include "tests/support/phone_sim.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QJsonDocument>
#include <cstring>
#include <random>
#include <sstream>

#include "core/platform/program_directory.h"
#include "core/platform/socket.h"
#include "core/session/phone_server_file.h"

namespace zelvo::test {

namespace fs = std::filesystem;

namespace {

uint16_t freeOddPort() {
    for (int attempt = 0; attempt < 50; ++attempt) {
        const uint16_t port = freeLoopbackPort();
        // The emulator serial is PORT-1: an odd port keeps adb's convention.
        if (port % 2 == 1 && port > 1024)
            return port;
    }
    return freeLoopbackPort() | 1;
}

std::string randomLoopbackAddress() {
    std::random_device device;
    std::uniform_int_distribution<int> byte(2, 250);
    return "127." + std::to_string(byte(device)) + "." + std::to_string(byte(device)) + "." +
           std::to_string(byte(device));
}

}  // namespace

void useTestServerArchive() {
    const std::string archive = platform::programDirectory() + "/zelvo-phone-sim-server.zip";
    ::setenv(server::kTestServerVariable, archive.c_str(), 1);
}

PhoneSim::PhoneSim(const IsolatedAdbServer& adb, Options options)
    : adb_(adb), options_(std::move(options)) {
    std::string pattern = (fs::temp_directory_path() / "zelvo-phone-sim-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()))
        tempDir_ = pattern;
    storage_ = options_.storage.empty() ? tempDir_ / "storage" : options_.storage;
    fs::create_directories(storage_);
    controlPath_ = (tempDir_ / "control.sock").string();
    if (options_.wifi)
        wifiIp_ = randomLoopbackAddress();
    if (options_.testServer) {
        useTestServerArchive();
    } else {
        ::unsetenv(server::kTestServerVariable);
    }
}

PhoneSim::~PhoneSim() {
    if (process_) {
        control({{"cmd", "quit"}});
        if (!process_->waitFor(std::chrono::seconds(5)))
            process_->kill();
    }
    std::error_code ec;
    fs::remove_all(tempDir_, ec);
}

bool PhoneSim::start(std::chrono::milliseconds timeout) {
    port_ = options_.kind == Options::Kind::Emulator ? freeOddPort() : freeLoopbackPort();
    const std::string address = "127.0.0.1:" + std::to_string(port_);
    std::vector<std::string> argv{platform::programDirectory() + "/zelvo-phone-sim",
                                  "--serial",
                                  options_.serial,
                                  "--model",
                                  options_.model,
                                  "--storage",
                                  storage_.string(),
                                  "--control",
                                  controlPath_,
                                  "--log",
                                  (tempDir_ / "events.jsonl").string(),
                                  "--adb-port",
                                  std::to_string(adb_.port())};
    if (options_.kind == Options::Kind::Emulator) {
        argv.insert(argv.end(), {"--emulator", std::to_string(port_)});
        serial_ = "emulator-" + std::to_string(port_ - 1);
    } else {
        argv.insert(argv.end(), {"--listen", address});
        serial_ = address;
    }
    if (!wifiIp_.empty())
        argv.insert(argv.end(), {"--wifi-ip", wifiIp_});
    if (options_.unauthorized)
        argv.push_back("--unauthorized");
    if (!options_.screen.empty())
        argv.insert(argv.end(), {"--screen", options_.screen});
    argv.insert(argv.end(), options_.extraArgs.begin(), options_.extraArgs.end());
    process_ = platform::spawnProcess({argv, false, false, true});
    if (!process_)
        return false;
    if (!waitUntil([this] { return command("state"); }, timeout))
        return false;
    if (options_.kind == Options::Kind::Listen) {
        waitUntil(
            [&] {
                return adb_.adb("connect " + address).output.find("connected to") !=
                       std::string::npos;
            },
            timeout);
    }
    return waitForAdbState(options_.unauthorized ? "unauthorized" : "device", timeout);
}

std::string PhoneSim::adbState() const {
    std::istringstream lines(adb_.adb("devices").output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string serial, state;
        if (words >> serial >> state && serial == serial_)
            return state;
    }
    return {};
}

bool PhoneSim::waitForAdbState(const std::string& state, std::chrono::milliseconds timeout) const {
    return waitUntil([&] { return adbState() == state; }, timeout);
}

CommandResult PhoneSim::adb(const std::string& arguments) const {
    return adb_.adb("-s " + serial_ + " " + arguments);
}

CommandResult PhoneSim::adbArgs(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv{"adb", "-P", std::to_string(adb_.port()), "-s", serial_};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runCommand(argv);
}

QJsonObject PhoneSim::control(const QJsonObject& request) {
    const QJsonObject unreachable{{"ok", false}, {"error", "control socket unreachable"}};
    if (!control_) {
        platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, controlPath_.c_str(), sizeof addr.sun_path - 1);
        if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            return unreachable;
        control_ = std::move(fd);
        pending_.clear();
    }
    const std::string line =
        QJsonDocument(request).toJson(QJsonDocument::Compact).toStdString() + "\n";
    if (!platform::sendAll(control_.get(), line)) {
        control_.reset();
        return unreachable;
    }
    std::size_t newline;
    while ((newline = pending_.find('\n')) == std::string::npos) {
        char buffer[65536];
        const ssize_t n = ::recv(control_.get(), buffer, sizeof buffer, 0);
        if (n <= 0) {
            control_.reset();
            return unreachable;
        }
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
    const std::string reply = pending_.substr(0, newline);
    pending_.erase(0, newline + 1);
    return QJsonDocument::fromJson(QByteArray::fromStdString(reply)).object();
}

QJsonObject PhoneSim::state() {
    return control({{"cmd", "state"}}).value("state").toObject();
}

QJsonArray PhoneSim::events(int64_t since) {
    return control({{"cmd", "events"}, {"since", static_cast<qint64>(since)}})
        .value("events")
        .toArray();
}

bool PhoneSim::command(const QString& name, QJsonObject fields) {
    fields["cmd"] = name;
    return control(fields).value("ok").toBool();
}

}  // namespace zelvo::test
