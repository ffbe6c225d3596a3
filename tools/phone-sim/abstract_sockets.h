#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "tools/phone-sim/program_host.h"

namespace zelvo::sim {

// The phone's abstract-namespace sockets: programs listen on a name, and
// adb's `localabstract:NAME` connects to it through a socket pair.
class AbstractSockets final : public AbstractSocketRegistry {
  public:
    AbstractSockets();
    ~AbstractSockets() override;
    AbstractSockets(const AbstractSockets&) = delete;
    AbstractSockets& operator=(const AbstractSockets&) = delete;

    // Nothing for a name taken, or for a program whose shell session was
    // already hung up (its transport lost).
    std::unique_ptr<AbstractListener> listen(const std::string& name) override;
    // Our end of a new connection to NAME; invalid when nobody listens.
    platform::UniqueFd connect(const std::string& name);
    // Closes every listener (shutdown).
    void closeAll();

    struct Slot;

  private:
    std::shared_ptr<std::mutex> mutex_;
    std::shared_ptr<std::map<std::string, std::shared_ptr<Slot>>> slots_;
};

}  // namespace zelvo::sim
