#include "tools/phone-sim/control_server.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QJsonDocument>
#include <cstring>

#include "core/platform/socket.h"
#include "tools/phone-sim/phone.h"
#include "tools/phone-sim/vfs.h"

namespace zelvo::sim {

namespace {

// Longest request line accepted; a longer one closes the connection.
constexpr std::size_t kMaxLine = 1 << 20;

QJsonObject ok(QJsonObject fields = {}) {
    fields["ok"] = true;
    return fields;
}

QJsonObject failure(const QString& error) {
    return {{"ok", false}, {"error", error}};
}

// "on"/"off" flags: {"on":true} or {"value":"on"}.
std::optional<bool> onOff(const QJsonObject& request) {
    if (request.value("on").isBool())
        return request.value("on").toBool();
    const QString value = request.value("value").toString();
    if (value == "on" || value == "off")
        return value == "on";
    return std::nullopt;
}

}  // namespace

ControlServer::ControlServer(Phone& phone, std::function<void()> onQuit)
    : phone_(phone), onQuit_(std::move(onQuit)) {
}

ControlServer::~ControlServer() {
    stop();
}

bool ControlServer::start(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ::unlink(path.c_str());
    listener_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener_ ||
        ::bind(listener_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener_.get(), 4) != 0)
        return false;
    path_ = path;
    acceptor_ = std::thread([this] { acceptLoop(); });
    return true;
}

void ControlServer::stop() {
    platform::shutdownBoth(listener_.get());
    if (acceptor_.joinable())
        acceptor_.join();
    std::list<Client> clients;
    {
        std::lock_guard lock(mutex_);
        clients.swap(clients_);
    }
    for (auto& c : clients)
        platform::shutdownBoth(c.socket.get());
    for (auto& c : clients)
        c.thread.join();
    if (!path_.empty())
        ::unlink(path_.c_str());
    path_.clear();
}

void ControlServer::acceptLoop() {
    while (true) {
        const int fd = ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        std::lock_guard lock(mutex_);
        for (auto it = clients_.begin(); it != clients_.end();) {
            if (it->done) {
                it->thread.join();
                it = clients_.erase(it);
            } else {
                ++it;
            }
        }
        auto& client = clients_.emplace_back();
        client.socket.reset(fd);
        client.thread = std::thread([this, &client] { serve(client); });
    }
}

void ControlServer::serve(Client& client) {
    std::string pending;
    char buffer[4096];
    ssize_t n;
    while ((n = ::recv(client.socket.get(), buffer, sizeof buffer, 0)) > 0) {
        pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t newline;
        while ((newline = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            QJsonParseError error{};
            const auto document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
            const QJsonObject reply = document.isObject()
                                          ? handle(document.object())
                                          : failure("not a JSON object: " + error.errorString());
            const std::string text =
                QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString() + "\n";
            if (!platform::sendAll(client.socket.get(), text))
                break;
        }
        if (pending.size() > kMaxLine)
            break;
    }
    std::lock_guard lock(mutex_);
    client.done = true;
}

QJsonObject ControlServer::handle(const QJsonObject& request) {
    const QString cmd = request.value("cmd").toString();
    phone_.logEvent({{"type", "control"}, {"request", request}});
    // Commands that programs registered come first, so they can extend ours.
    if (const auto* handler = phone_.controlCommand(cmd.toStdString()))
        return (*handler)(request);
    auto& state = phone_.state();
    if (cmd == "state")
        return ok({{"state", state.toJson()}});
    if (cmd == "events") {
        return ok({{"events", phone_.events().since(request.value("since").toInteger())},
                   {"last", static_cast<qint64>(phone_.events().last())}});
    }
    if (cmd == "unplug") {
        phone_.unplug();
        return ok();
    }
    if (cmd == "plug") {
        const auto error = phone_.plug();
        return error ? failure(QString::fromStdString(*error)) : ok();
    }
    if (cmd == "approve") {
        phone_.approve();
        return ok();
    }
    if (cmd == "install-result") {
        state.setInstallResult(request.value("text").toString("Success").toStdString());
        return ok();
    }
    if (cmd == "read-only") {
        const QString path = request.value("path").toString();
        if (!path.startsWith('/'))
            return failure("read-only needs an absolute \"path\"");
        state.addReadOnly(Vfs::canonical(path.toStdString()));
        return ok();
    }
    if (cmd == "slow-sync") {
        state.setSlowSyncRate(request.value("bytesPerSecond").toInteger());
        return ok();
    }
    if (cmd == "copy") {
        state.setClipboard(request.value("text").toString().toStdString());
        return ok();
    }
    if (cmd == "storage-full" || cmd == "refuse-rotation" || cmd == "still" || cmd == "no-hevc" ||
        cmd == "endless-answer") {
        const auto on = onOff(request);
        if (!on)
            return failure(cmd + " needs \"on\": true or false");
        state.setFlag(cmd.toStdString(), *on);
        return ok();
    }
    if (cmd == "quit") {
        if (onQuit_)
            onQuit_();
        return ok();
    }
    return failure("unknown command: " + cmd);
}

}  // namespace zelvo::sim
