#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "tools/phone-sim/video/server_environment.h"

namespace zelvo::sim {

// A phone without adb: abstract sockets are socket pairs handed out by
// connect(), settings live in a map and events in a list. Used by the tests
// and the benchmark to run a server in the same process.
class InProcessEnvironment : public ServerEnvironment {
  public:
    explicit InProcessEnvironment(std::string deviceName = "Pixel_Sim");
    ~InProcessEnvironment() override;

    std::unique_ptr<SocketListener> listen(const std::string& name) override;
    std::string deviceName() const override { return deviceName_; }
    std::string setting(const std::string& ns, const std::string& name) const override;
    void putSetting(const std::string& ns, const std::string& name,
                    const std::string& value) override;
    void logEvent(const LogEvent& event) override;

    // Connects to NAME as the PC does through adb, waiting up to `timeout`
    // for a server to listen. Invalid when nobody listened in time.
    platform::UniqueFd connect(const std::string& name, std::chrono::milliseconds timeout);
    bool listening(const std::string& name) const;
    std::vector<LogEvent> events() const;

  private:
    struct Channel;
    class Listener;
    void unregister(const std::string& name, const Channel* channel);

    const std::string deviceName_;
    mutable std::mutex mutex_;
    std::condition_variable listenersChanged_;
    std::map<std::string, std::shared_ptr<Channel>> channels_;
    std::map<std::string, std::string> settings_;
    std::vector<LogEvent> events_;
};

}  // namespace zelvo::sim
