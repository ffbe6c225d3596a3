#include "core/plugin/instance_server.h"

#include <QLocalSocket>

#include "core/plugin/instance_names.h"

namespace zelvo {
namespace {

// Longer lines than any message we understand are not read further.
constexpr qint64 kMaxLine = 64;

}  // namespace

InstanceServer::InstanceServer(std::function<void()> onShow) : onShow_(std::move(onShow)) {
    connect(&server_, &QLocalServer::newConnection, this, &InstanceServer::accept);
}

InstanceServer::~InstanceServer() {
    server_.close();
}

bool InstanceServer::listen() {
    // The host's lock makes this the only running program, so a socket file
    // still present is a leftover.
    const QString path = instance::serverPath();
    if (path.isEmpty()) {
        return false;
    }
    QLocalServer::removeServer(path);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    return server_.listen(path);
}

void InstanceServer::accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                const QByteArray line = socket->readLine(kMaxLine + 1);
                if (line != instance::kShowMessage) {
                    socket->abort();
                    return;
                }
                onShow_();
            }
            if (socket->bytesAvailable() > kMaxLine)
                socket->abort();
        });
    }
}

}  // namespace zelvo
