#pragma once

#include "core/platform/unique_fd.h"

namespace zelvo::platform {

// A request one thread raises and another waits for beside a socket (see
// waitForSocketOrWake() in socket.h): several raises before the waiter
// looks count as one. An eventfd underneath.
class WakeEvent {
  public:
    WakeEvent();

    // Any thread.
    void raise() const;
    // The waiting thread: whether a request was raised since the last take,
    // clearing it. Never blocks.
    bool take() const;

    // For poll(): readable while a request is raised. -1 when the kernel
    // gave no descriptor (raise() and take() then do nothing).
    int fd() const { return fd_.get(); }

  private:
    UniqueFd fd_;
};

}  // namespace zelvo::platform
