#include "host/single_instance.h"

#include <QLocalSocket>

#include "core/plugin/instance_names.h"

namespace zelvo::host {
namespace {

// A running program answers within a few event-loop turns; a hung one must
// not keep the second start waiting.
constexpr int kSignalTimeoutMs = 2000;

}  // namespace

SingleInstance::SingleInstance() : lock_(instance::lockPath()) {
    // Never held for a fixed time only: a live holder keeps it, a dead one
    // (checked by process id) loses it.
    lock_.setStaleLockTime(0);
}

bool SingleInstance::acquire() {
    return lock_.tryLock(0);
}

bool signalRunningInstance() {
    QLocalSocket socket;
    socket.connectToServer(instance::serverPath());
    if (!socket.waitForConnected(kSignalTimeoutMs))
        return false;
    socket.write(instance::kShowMessage);
    const bool sent = socket.waitForBytesWritten(kSignalTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kSignalTimeoutMs);
    return sent;
}

}  // namespace zelvo::host
