#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "core/platform/process.h"
#include "tools/phone-sim/tcp_listener.h"

namespace zelvo::sim {

class PhoneServices;
class ProgramHost;

// The phone's "Depuración inalámbrica" pairing: while a pairing code is shown
// or a QR code was scanned, a TCP port runs the phone side of adb's pairing
// (in the zelvo-phone-sim-pairing program beside the simulator); a computer
// that pairs is trusted from then on. Like a phone, it pairs one computer per
// code and then closes the port.
class WirelessDebugging {
  public:
    // `host`: the address the pairing port listens on; `guid`: the name the
    // phone gives itself to the computer.
    WirelessDebugging(PhoneServices& phone, std::string host, std::string guid,
                      std::filesystem::path helper);
    ~WirelessDebugging();  // stop()
    WirelessDebugging(const WirelessDebugging&) = delete;
    WirelessDebugging& operator=(const WirelessDebugging&) = delete;

    // Opens the pairing port for `password`; its port, or why it could not.
    std::variant<uint16_t, std::string> startPairing(std::string password);
    // Closes the pairing port, ending a pairing under way.
    void stop();
    bool trusts(const std::string& adbKey) const;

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
    void pairOne(platform::UniqueFd socket, const std::string& password);

    PhoneServices& phone_;
    const std::string host_;
    const std::string guid_;
    const std::filesystem::path helper_;
    mutable std::mutex mutex_;  // guards everything below
    std::unique_ptr<TcpListener> listener_;
    platform::ChildProcess* running_ = nullptr;  // the pairing under way
    bool stopping_ = false;
    std::set<std::string> trusted_;
};

}  // namespace zelvo::sim
