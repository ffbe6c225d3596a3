#pragma once

// What the simulated phone offers to the programs that its shell starts with
// `CLASSPATH=X app_process / CLASS ARGS...` (the video server, the clock
// helper) and to control commands that such programs add.

#include <QJsonObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/platform/unique_fd.h"

namespace zelvo::sim {

class PhoneState;

// The shell stream's standard streams as descriptors of the simulator process.
// Read `in` for the bytes the PC sends (end of file once the PC closes its
// side); write program output to `out`, diagnostics to `err`. The program
// does not own them.
struct ProgramIo {
    int in = -1;
    int out = -1;
    int err = -1;
};

// One `localabstract:NAME` socket a program listens on.
class AbstractListener {
  public:
    virtual ~AbstractListener() = default;  // unregisters the name, wakes accept()
    // Blocks until adb opens `localabstract:NAME`, then returns this side of a
    // socket pair whose other side is pumped to the adb stream. Returns an
    // invalid descriptor once close() was called.
    virtual platform::UniqueFd accept() = 0;
    // Unregisters the name and wakes a blocked accept(); safe from any thread.
    virtual void close() = 0;
};

class AbstractSocketRegistry {
  public:
    virtual ~AbstractSocketRegistry() = default;
    // Registers NAME; nullptr when the name is already taken.
    virtual std::unique_ptr<AbstractListener> listen(const std::string& name) = 0;
};

// The phone as seen from inside: its sockets, its state and its event log.
class PhoneServices {
  public:
    virtual ~PhoneServices() = default;
    virtual AbstractSocketRegistry& sockets() = 0;
    virtual PhoneState& state() = 0;
    // Appends one event, e.g. {"type":"control","msg":"touch","x":10,"y":20};
    // the log adds "seq" and "time".
    virtual void logEvent(const QJsonObject& event) = 0;
};

// A program run by app_process. args are the words after the class name,
// e.g. {"5.0.1", "scid=7c3e0001", "tunnel_forward=true"}. The program runs on
// the shell stream's thread and returns its exit code. When the phone shuts
// down or is unplugged, its io descriptors and abstract sockets are shut down
// and its listeners closed: it must then return promptly.
struct ProgramContext {
    std::vector<std::string> args;
    ProgramIo io;
    PhoneServices& phone;
    std::string loadedFile = {};  // the bytes app_process loaded from the CLASSPATH file
};
using ProgramMain = std::function<int(ProgramContext& context)>;

// A control command: the request object, e.g. {"cmd":"stall","ms":500}, and
// the reply, e.g. {"ok":true}. Runs on the control interface's thread.
using ControlHandler = std::function<QJsonObject(const QJsonObject& request)>;

// Where programs and their control commands are registered before the phone
// starts.
class ProgramHost {
  public:
    virtual ~ProgramHost() = default;
    virtual void registerProgram(std::string className, ProgramMain main) = 0;
    virtual void registerControlCommand(std::string name, ControlHandler handler) = 0;
    // The services every program and control handler can use.
    virtual PhoneServices& phone() = 0;
};

}  // namespace zelvo::sim
