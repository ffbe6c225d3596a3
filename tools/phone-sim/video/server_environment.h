#pragma once

#include <memory>
#include <string>

#include "core/platform/unique_fd.h"
#include "tools/phone-sim/video/control_message.h"

namespace zelvo::sim {

// One abstract local socket the server listens on.
class SocketListener {
  public:
    virtual ~SocketListener() = default;
    // Blocks until a client connects and returns the connected descriptor;
    // an invalid one once close() was called.
    virtual platform::UniqueFd accept() = 0;
    // Wakes a blocked accept(); safe from any thread.
    virtual void close() = 0;
};

// What the video server needs from the phone around it.
class ServerEnvironment {
  public:
    virtual ~ServerEnvironment() = default;
    // nullptr when the name is taken.
    virtual std::unique_ptr<SocketListener> listen(const std::string& name) = 0;
    // The model, sent as the device name.
    virtual std::string deviceName() const = 0;
    // `settings get|put NAMESPACE NAME`; "null" for a setting never put.
    virtual std::string setting(const std::string& ns, const std::string& name) const = 0;
    virtual void putSetting(const std::string& ns, const std::string& name,
                            const std::string& value) = 0;
    virtual void logEvent(const LogEvent& event) = 0;
};

}  // namespace zelvo::sim
