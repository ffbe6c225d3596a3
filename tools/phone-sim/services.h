#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tools/phone-sim/transport.h"

namespace zelvo::sim {

class AbstractSockets;
class PhoneState;
class ShellEnvironment;
class Vfs;

// What the services reach of the phone.
class ServiceHost {
  public:
    virtual ~ServiceHost() = default;
    virtual ShellEnvironment& shellEnvironment() = 0;
    virtual Vfs& vfs() = 0;
    virtual PhoneState& state() = 0;
    virtual AbstractSockets& abstractSockets() = 0;
    // `tcpip:PORT`: listen on the Wi-Fi address; false without one.
    virtual bool startWifi(uint16_t port) = 0;
    // `usb:`: stop listening on Wi-Fi and drop its connections.
    virtual void stopWifi() = 0;
};

// The service for an OPEN destination, nothing to refuse it:
//   "shell,v2,raw:getprop ro.serialno"  shell protocol v2
//   "shell:ls"                          raw shell
//   "exec:cmd package install -S 1234"  raw, stdout only
//   "sync:"                             file sync
//   "localabstract:scrcpy_7c3e0001"     a program's abstract socket
//   "tcpip:5555", "usb:"                switch connection mode
std::optional<Service> routeService(const std::string& destination, ServiceHost& host);

}  // namespace zelvo::sim
