#include "host/single_instance.h"

#include <QLocalSocket>
#include <QSysInfo>

#include "core/plugin/instance_names.h"

namespace zelvo::host {
namespace {

// A running program answers within a few event-loop turns; a hung one must
// not keep the second start waiting.
constexpr int kSignalTimeoutMs = 2000;

// Connects `socket` to the running program's socket; false when none answers.
bool reachRunningInstance(QLocalSocket& socket) {
    const QString path = instance::serverPath();
    if (path.isEmpty()) {
        return false;
    }
    socket.connectToServer(path);
    return socket.waitForConnected(kSignalTimeoutMs);
}

// Whether a running program accepts a connection on our socket.
bool instanceAnswers() {
    QLocalSocket socket;
    const bool answered = reachRunningInstance(socket);
    socket.abort();
    return answered;
}

}  // namespace

SingleInstance::SingleInstance() : path_(instance::lockPath()), lock_(path_) {
    // Never held for a fixed time only: a live holder keeps it, a dead one
    // (checked by process id) loses it.
    lock_.setStaleLockTime(0);
}

bool SingleInstance::acquire() {
    if (path_.isEmpty()) {
        return true;
    }
    if (lock_.tryLock(0)) {
        return true;
    }
    // The process id in a lock from another host cannot be checked here; the
    // lock is trusted only while a program answers on our socket.
    if (heldByAnotherHost() && !instanceAnswers()) {
        return lock_.removeStaleLockFile() && lock_.tryLock(0);
    }
    return false;
}

bool SingleInstance::heldByAnotherHost() const {
    qint64 pid = 0;
    QString hostname, application;
    return lock_.getLockInfo(&pid, &hostname, &application) && !hostname.isEmpty() &&
           hostname != QSysInfo::machineHostName();
}

bool signalRunningInstance() {
    QLocalSocket socket;
    if (!reachRunningInstance(socket))
        return false;
    socket.write(instance::kShowMessage);
    const bool sent = socket.waitForBytesWritten(kSignalTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kSignalTimeoutMs);
    return sent;
}

}  // namespace zelvo::host
