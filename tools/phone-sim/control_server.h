#pragma once

#include <QJsonObject>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/platform/unique_fd.h"

namespace zelvo::sim {

class Phone;

// The control interface: JSON lines over a Unix socket, one request object per
// line and one reply per line, e.g.
//   {"cmd":"storage-full","on":true}  -> {"ok":true}
//   {"cmd":"events","since":12}       -> {"ok":true,"last":14,"events":[...]}
//   {"cmd":"nonsense"}                -> {"ok":false,"error":"unknown command: nonsense"}
class ControlServer {
  public:
    ControlServer(Phone& phone, std::function<void()> onQuit);
    ~ControlServer();  // stop()
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // Listens on path (replacing a stale socket file). False on failure.
    bool start(const std::string& path);
    void stop();

    // One request, one reply (also used by tests without a socket).
    QJsonObject handle(const QJsonObject& request);

  private:
    struct Client {
        platform::UniqueFd socket;
        std::thread thread;
        bool done = false;
    };
    void acceptLoop();
    void serve(Client& client);

    Phone& phone_;
    std::function<void()> onQuit_;
    std::string path_;
    platform::UniqueFd listener_;
    std::thread acceptor_;
    std::mutex mutex_;
    std::list<Client> clients_;
};

}  // namespace zelvo::sim
