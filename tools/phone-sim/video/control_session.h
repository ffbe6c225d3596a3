#pragma once

#include <functional>
#include <stop_token>
#include <string>

#include "tools/phone-sim/video/control_message.h"
#include "tools/phone-sim/video/phone_media.h"
#include "tools/phone-sim/video/server_environment.h"
#include "tools/phone-sim/video/stream_format.h"

namespace zelvo::sim {

// Reads control messages from the control socket, logs each with its decoded
// fields and applies it to the phone; answers get-clipboard with a clipboard
// device message.
class ControlSession {
  public:
    ControlSession(int fd, ServerEnvironment& environment, PhoneMedia& phone,
                   DeviceMessageWriter& deviceMessages, std::function<void()> resetVideo);

    // Reads until the PC closes the socket ("" then) or sends something
    // undecodable (the reason).
    std::string run(std::stop_token stop);

    void apply(const ControlMessage& message);

  private:
    int fd_;
    ServerEnvironment& environment_;
    PhoneMedia& phone_;
    DeviceMessageWriter& deviceMessages_;
    std::function<void()> resetVideo_;
};

}  // namespace zelvo::sim
