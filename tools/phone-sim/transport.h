#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/platform/unique_fd.h"
#include "tools/phone-sim/stream.h"

namespace zelvo::sim {

// A service answering one stream; runs on a thread of its own and returns
// when it is done (the stream is then closed).
using Service = std::function<void(Stream& stream)>;

// What a transport needs from the phone it belongs to.
class TransportOwner {
  public:
    virtual ~TransportOwner() = default;
    virtual bool authorized() const = 0;
    // The CNXN payload: "device::ro.product.name=...;features=shell_v2,cmd".
    virtual std::string banner() const = 0;
    // The service for an OPEN destination, or nothing to refuse it.
    virtual std::optional<Service> openService(const std::string& destination) = 0;
    virtual void logTransport(const std::string& what, const std::string& detail) = 0;
};

// One TCP connection from the adb server: the CNXN/AUTH handshake, then one
// Stream per OPEN, each answered by a service on its own thread. Any malformed
// message ends the transport (the connection is closed).
class Transport final : public MessageSink {
  public:
    Transport(platform::UniqueFd socket, TransportOwner& owner);
    ~Transport() override;  // stop()
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    void start();
    // Drops the connection, wakes every service and joins all threads.
    void stop();
    // Drops the connection without waiting (safe from a service's thread).
    void drop();
    bool finished() const { return finished_.load(); }
    // True on a service's thread once its transport was dropped or lost: adbd
    // hangs up a shell session's programs with the connection, so a program
    // started just before that must not begin waiting for connections.
    static bool servingALostConnection();
    // Sends CNXN when the host is waiting for authorization.
    void approve();

    bool send(const AdbMessage& message) override;
    uint32_t maxPayload() const override { return maxPayload_.load(); }

  private:
    struct StreamThread {
        std::shared_ptr<Stream> stream;
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    void run();
    bool handshake();
    bool handle(AdbMessage& message);
    bool open(const AdbMessage& message);
    std::shared_ptr<Stream> find(uint32_t localId);
    void sendConnect();
    void reapFinished();
    void closeAllStreams();

    platform::UniqueFd socket_;
    TransportOwner& owner_;
    std::thread reader_;
    std::atomic<bool> finished_{false};
    std::atomic<bool> lost_{false};    // dropped, or the host went away
    std::atomic<bool> online_{false};  // CNXN sent: the host may open streams
    std::atomic<uint32_t> maxPayload_{kMaxPayload};
    std::mutex sendMutex_;
    std::mutex streamsMutex_;
    std::list<StreamThread> streams_;
    uint32_t nextLocalId_ = 1;
};

}  // namespace zelvo::sim
