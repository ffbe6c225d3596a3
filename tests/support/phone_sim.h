#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/platform/process.h"
#include "core/platform/unique_fd.h"
#include "tests/support/isolated_adb_server.h"

namespace zelvo::test {

// Names the simulator's test server archive (bin/zelvo-phone-sim-server.zip)
// in ZELVO_PHONE_SIM_SERVER, for this process and its children: the program
// under test pushes it instead of looking for the real server. PhoneSim does
// it unless told not to; sessions run without one call it themselves.
void useTestServerArchive();

// A zelvo-phone-sim process for a test: free ports, a temporary storage
// folder, attached to the given isolated adb server, stopped by the destructor.
class PhoneSim {
  public:
    struct Options {
        enum class Kind { Emulator, Listen };
        Kind kind = Kind::Emulator;  // emulator-N (cable-like) or 127.0.0.1:PORT (network)
        std::string serial = "ZSIM0001";
        std::string model = "Pixel_Sim";
        bool unauthorized = false;
        bool wifi = false;              // give it a Wi-Fi address of its own (127.x.y.z)
        std::string screen;             // "WxH"; empty: the simulator's 1080x2400
        std::filesystem::path storage;  // empty: a new temporary folder
        std::vector<std::string> extraArgs;
        // The program under test pushes the simulator's test server archive
        // (bin/zelvo-phone-sim-server.zip, named by ZELVO_PHONE_SIM_SERVER in
        // this process's environment); false leaves it no server but what it
        // finds itself (the variable is removed).
        bool testServer = true;
    };

    PhoneSim(const IsolatedAdbServer& adb, Options options);
    explicit PhoneSim(const IsolatedAdbServer& adb) : PhoneSim(adb, Options{}) {}
    ~PhoneSim();
    PhoneSim(const PhoneSim&) = delete;
    PhoneSim& operator=(const PhoneSim&) = delete;

    // Starts the process and waits until adb lists the phone (in "device", or
    // "unauthorized" when so asked). False when that does not happen in time.
    bool start(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // The adb serial: "emulator-5554" or "127.0.0.1:40123".
    const std::string& serial() const { return serial_; }
    uint16_t port() const { return port_; }
    const std::string& wifiIp() const { return wifiIp_; }
    const std::filesystem::path& storage() const { return storage_; }
    // The phone's state in `adb devices` ("device", "unauthorized", "offline"),
    // "" when not listed.
    std::string adbState() const;
    bool waitForAdbState(const std::string& state,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Runs `adb -s SERIAL ARGUMENTS` against the isolated server.
    CommandResult adb(const std::string& arguments) const;
    // The same with the arguments as given (a whole shell script in one).
    CommandResult adbArgs(const std::vector<std::string>& arguments) const;
    // `adb -s SERIAL shell SCRIPT`: stdout and stderr, and the exit status.
    CommandResult shell(const std::string& script) const { return adbArgs({"shell", script}); }

    // The control interface: one request, its reply ({"ok":false,...} when
    // the simulator cannot be reached).
    QJsonObject control(const QJsonObject& request);
    QJsonObject state();
    QJsonArray events(int64_t since = 0);
    bool command(const QString& name, QJsonObject fields = {});  // true when "ok"

  private:
    const IsolatedAdbServer& adb_;
    Options options_;
    std::filesystem::path tempDir_;
    std::filesystem::path storage_;
    std::string controlPath_;
    std::string serial_;
    std::string wifiIp_;
    uint16_t port_ = 0;
    std::unique_ptr<platform::ChildProcess> process_;
    platform::UniqueFd control_;
    std::string pending_;
};

}  // namespace zelvo::test
