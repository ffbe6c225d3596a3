#include "tools/phone-sim/transport.h"

#include <algorithm>
#include <random>

#include "core/platform/socket.h"

namespace zelvo::sim {

namespace {

// The token a host signs in AUTH(kAuthSignature): 20 random bytes.
std::string randomToken() {
    std::random_device device;
    std::string token(20, '\0');
    for (auto& c : token)
        c = static_cast<char>(device() & 0xFF);
    return token;
}

// The transport whose stream this thread serves, if any.
thread_local const Transport* serving = nullptr;

}  // namespace

Transport::Transport(platform::UniqueFd socket, TransportOwner& owner)
    : socket_(std::move(socket)), owner_(owner) {
}

Transport::~Transport() {
    stop();
}

void Transport::start() {
    reader_ = std::thread([this] { run(); });
}

void Transport::stop() {
    platform::shutdownBoth(socket_.get());
    if (reader_.joinable())
        reader_.join();
}

void Transport::drop() {
    lost_ = true;
    platform::shutdownBoth(socket_.get());
}

bool Transport::servingALostConnection() {
    return serving != nullptr && serving->lost_.load();
}

bool Transport::send(const AdbMessage& message) {
    const std::string bytes = encodeMessage(message);
    std::lock_guard lock(sendMutex_);
    return platform::sendAll(socket_.get(), bytes);
}

void Transport::approve() {
    if (!online_.load() && !finished_.load())
        sendConnect();
}

void Transport::sendConnect() {
    online_ = true;
    send({kCnxn, kVersion, kMaxPayload, owner_.banner()});
}

void Transport::run() {
    if (handshake()) {
        while (auto message = readMessage(socket_.get())) {
            if (!handle(*message))
                break;
            reapFinished();
        }
    }
    lost_ = true;
    owner_.logTransport("closed", "");
    platform::shutdownBoth(socket_.get());
    closeAllStreams();
    finished_ = true;
}

// The host opens with CNXN; an authorized phone answers with its own, an
// unauthorized one asks for a signature it will never accept.
bool Transport::handshake() {
    const auto hello = readMessage(socket_.get());
    if (!hello || hello->command != kCnxn) {
        owner_.logTransport("refused", hello ? commandName(hello->command) : "malformed");
        return false;
    }
    maxPayload_ = std::clamp<uint32_t>(hello->arg1, 1, kMaxPayload);
    owner_.logTransport("connected", hello->payload.substr(0, hello->payload.find('\0')));
    if (owner_.authorized())
        sendConnect();
    else
        send({kAuth, kAuthToken, 0, randomToken()});
    return true;
}

bool Transport::handle(AdbMessage& message) {
    switch (message.command) {
        case kCnxn:
            maxPayload_ = std::clamp<uint32_t>(message.arg1, 1, kMaxPayload);
            if (owner_.authorized())
                sendConnect();
            return true;
        case kAuth:
            if (online_)
                return true;
            if (owner_.authorized())
                sendConnect();
            else if (message.arg0 == kAuthSignature)
                send({kAuth, kAuthToken, 0, randomToken()});
            // A public key (kAuthPublicKey) waits for the user: stay silent.
            return true;
        case kOpen:
            return !online_ || open(message);
        case kOkay:
            if (auto stream = find(message.arg1))
                stream->onOkay();
            return true;
        case kWrte:
            if (auto stream = find(message.arg1)) {
                if (!stream->onWrite(std::move(message.payload)))
                    stream->close();
            }
            return true;
        case kClse:
            if (auto stream = find(message.arg1))
                stream->onClose();
            return true;
        case kStls:
            // adb's answer to wireless debugging's STLS can come after TLS began.
            return true;
        default:
            return false;
    }
}

bool Transport::open(const AdbMessage& message) {
    const uint32_t remoteId = message.arg0;
    if (remoteId == 0)
        return false;
    const std::string destination = message.payload.substr(0, message.payload.find('\0'));
    auto service = owner_.openService(destination);
    if (!service) {
        send({kClse, 0, remoteId, {}});
        return true;
    }
    std::lock_guard lock(streamsMutex_);
    auto stream = std::make_shared<Stream>(nextLocalId_++, remoteId, *this);
    auto done = std::make_shared<std::atomic<bool>>(false);
    send({kOkay, stream->localId(), remoteId, {}});
    std::thread thread([this, stream, done, service = std::move(*service)] {
        serving = this;
        service(*stream);
        stream->close();
        *done = true;
    });
    streams_.push_back({stream, std::move(thread), done});
    return true;
}

std::shared_ptr<Stream> Transport::find(uint32_t localId) {
    std::lock_guard lock(streamsMutex_);
    const auto it = std::find_if(streams_.begin(), streams_.end(), [&](const StreamThread& s) {
        return s.stream->localId() == localId;
    });
    return it == streams_.end() ? nullptr : it->stream;
}

void Transport::reapFinished() {
    std::list<StreamThread> finished;
    {
        std::lock_guard lock(streamsMutex_);
        for (auto it = streams_.begin(); it != streams_.end();) {
            if (it->done->load()) {
                finished.splice(finished.end(), streams_, it++);
            } else {
                ++it;
            }
        }
    }
    for (auto& s : finished)
        s.thread.join();
}

void Transport::closeAllStreams() {
    std::list<StreamThread> all;
    {
        std::lock_guard lock(streamsMutex_);
        all.swap(streams_);
    }
    for (auto& s : all)
        s.stream->onClose();
    for (auto& s : all)
        s.thread.join();
}

}  // namespace zelvo::sim
