#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <variant>

#include "core/platform/process.h"
#include "tools/phone-sim/tcp_listener.h"

namespace zelvo::sim {

class PhoneServices;
class ProgramHost;

// The phone's wireless debugging. While a pairing code is shown or a QR code
// was scanned, a TCP port runs the phone side of adb's pairing (in the
// zelvo-phone-sim-pairing program beside the simulator); a computer that
// pairs is trusted from then on. While it is on, the connect port takes
// computers over TLS: paired ones are handed to the phone as a Wi-Fi
// connection, others are refused.
class WirelessDebugging {
  public:
    // `host`: the address the pairing port listens on; `guid`: the name the
    // phone gives itself to the computer.
    using Attach = std::function<void(platform::UniqueFd plain)>;
    WirelessDebugging(PhoneServices& phone, std::string host, std::string guid,
                      std::filesystem::path helper, Attach attach);
    ~WirelessDebugging();  // stop()
    WirelessDebugging(const WirelessDebugging&) = delete;
    WirelessDebugging& operator=(const WirelessDebugging&) = delete;

    // Opens the pairing port for `password`; its port, or why it could not.
    std::variant<uint16_t, std::string> startPairing(std::string password);
    // Closes the pairing port, ending a pairing under way.
    void stopPairing();
    // Opens the connect port (a new one when `newPort`, as after a reboot,
    // dropping the connections); the port, or why it could not.
    std::variant<uint16_t, std::string> turnOn(bool newPort = false);
    // Closes both ports and drops the wireless connections.
    void stop();

    // The control commands: "pairing-code", "scan-qr", "wireless-debugging".
    void registerControlCommands(ProgramHost& host);

    // The password in a QR code's text (WIFI:T:ADB;S:NAME;P:PASSWORD;;) and
    // the service name, or nothing when it is no wireless-debugging QR code.
    struct QrCode {
        std::string name;
        std::string password;
    };
    static std::optional<QrCode> readQr(const std::string& text);

  private:
    struct Connection {
        platform::UniqueFd socket;
        std::thread thread;
        std::atomic<bool> done{false};
    };
    void pairOne(platform::UniqueFd socket, const std::string& password);
    void connectOne(platform::UniqueFd socket);
    void stopConnecting();
    void reapConnections(bool all);

    PhoneServices& phone_;
    const std::string host_;
    const std::string guid_;
    const std::filesystem::path helper_;
    const Attach attach_;
    mutable std::mutex mutex_;  // guards everything below
    std::unique_ptr<TcpListener> listener_;
    platform::ChildProcess* running_ = nullptr;  // the pairing under way
    bool stopping_ = false;
    std::set<std::string> trusted_;  // RSA moduli of the paired computers' keys
    std::unique_ptr<TcpListener> connect_;
    std::list<Connection> connections_;
};

}  // namespace zelvo::sim
