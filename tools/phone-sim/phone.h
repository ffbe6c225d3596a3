#pragma once

#include <QJsonObject>
#include <atomic>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "tools/phone-sim/abstract_sockets.h"
#include "tools/phone-sim/event_log.h"
#include "tools/phone-sim/media_store.h"
#include "tools/phone-sim/phone_state.h"
#include "tools/phone-sim/program_host.h"
#include "tools/phone-sim/services.h"
#include "tools/phone-sim/shell.h"
#include "tools/phone-sim/tcp_listener.h"
#include "tools/phone-sim/transport.h"
#include "tools/phone-sim/vfs.h"

namespace zelvo::sim {

struct PhoneOptions {
    PhoneState::Identity identity;
    std::filesystem::path storage;     // empty: a new temporary folder
    std::optional<uint16_t> emulator;  // listen on 127.0.0.1:PORT and announce
    std::string listenHost;            // with listenPort: listen only (adb connect)
    uint16_t listenPort = 0;
    bool unauthorized = false;
    uint16_t adbPort = 5037;
    std::string logFile;
};

// The simulated phone: its state, file system and programs, reachable by the
// adb server through one or two listeners (the cable-like one, and Wi-Fi
// after `tcpip:`), one Transport per adb connection.
class Phone final : public TransportOwner,
                    public PhoneServices,
                    public ProgramHost,
                    public ShellEnvironment,
                    public ServiceHost {
  public:
    explicit Phone(PhoneOptions options);
    ~Phone() override;  // stop()
    Phone(const Phone&) = delete;
    Phone& operator=(const Phone&) = delete;

    // Listens (and announces itself to the adb server for --emulator).
    // Nothing on success, otherwise why it failed.
    std::optional<std::string> start();
    void stop();

    // Control actions.
    void unplug();  // drop the cable-like connection and stop accepting
    std::optional<std::string> plug();
    void approve();
    // A connection that arrived another way (wireless debugging's TLS), served
    // like one over Wi-Fi.
    void attachWifi(platform::UniqueFd socket) { accept(std::move(socket), true); }
    EventLog& events() { return log_; }
    // The simulator's own temporary folder, removed with the phone.
    const std::filesystem::path& tempFolder() const { return tempRoot_; }
    // Control commands added by programs; nullptr when unknown.
    const ControlHandler* controlCommand(const std::string& name) const;

    // TransportOwner
    bool authorized() const override { return authorized_.load(); }
    std::string banner() const override;
    std::optional<Service> openService(const std::string& destination) override;
    void logTransport(const std::string& what, const std::string& detail) override;

    // PhoneServices
    AbstractSocketRegistry& sockets() override { return sockets_; }
    PhoneState& state() override { return state_; }
    void logEvent(const QJsonObject& event) override { log_.append(event); }

    // ProgramHost
    void registerProgram(std::string className, ProgramMain main) override;
    void registerControlCommand(std::string name, ControlHandler handler) override;
    PhoneServices& phone() override { return *this; }

    // ShellEnvironment
    Vfs& vfs() override { return *vfs_; }
    MediaStore& media() override { return *media_; }
    std::optional<int> runProgram(const std::string& className,
                                  const std::vector<std::string>& args,
                                  const std::string& loadedFile, ShellIo& io) override;

    // ServiceHost
    ShellEnvironment& shellEnvironment() override { return *this; }
    AbstractSockets& abstractSockets() override { return sockets_; }
    bool startWifi(uint16_t port) override;
    void stopWifi() override;

  private:
    struct Connection {
        std::unique_ptr<Transport> transport;
        bool wifi;
    };
    void accept(platform::UniqueFd socket, bool wifi);
    void reap();
    void drop(bool wifi);
    bool announce() const;

    PhoneOptions options_;
    PhoneState state_;
    EventLog log_;
    std::filesystem::path tempRoot_;  // removed at destruction
    std::unique_ptr<Vfs> vfs_;
    std::unique_ptr<MediaStore> media_;
    AbstractSockets sockets_;
    std::atomic<bool> authorized_;
    std::map<std::string, ProgramMain> programs_;
    std::map<std::string, ControlHandler> controlCommands_;

    std::mutex mutex_;  // guards the listeners and connections
    std::unique_ptr<TcpListener> cable_;
    std::unique_ptr<TcpListener> wifi_;
    std::list<Connection> connections_;
};

}  // namespace zelvo::sim
