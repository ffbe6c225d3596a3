#include "engine/binary_messenger.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <mutex>
#include <utility>

namespace zelvo::engine {

namespace detail {

// The hub's mailbox on the GUI thread, shared by everything that may post to
// it from any thread. QPointer cannot be read safely from another thread while
// the object dies, so posting and closing are serialised by a mutex instead.
class HubLink {
  public:
    explicit HubLink(QObject* context) : context_(context) {}

    // Any thread. Runs `task` later on the context's thread; false once closed.
    bool post(std::function<void()> task) {
        std::lock_guard lock(mutex_);
        if (context_ == nullptr) {
            return false;
        }
        return QMetaObject::invokeMethod(context_, std::move(task), Qt::QueuedConnection);
    }

    void close() {
        std::lock_guard lock(mutex_);
        context_ = nullptr;
    }

    bool onContextThread() const { return QThread::currentThread() == contextThread_; }

  private:
    std::mutex mutex_;
    QObject* context_;
    QThread* const contextThread_ = context_->thread();
};

}  // namespace detail

BinaryReply::BinaryReply(std::shared_ptr<detail::HubLink> link, ReplyCallback callback)
    : link_(std::move(link)), callback_(std::move(callback)) {
}

BinaryReply::BinaryReply(BinaryReply&& other) noexcept
    : link_(std::move(other.link_)), callback_(std::move(other.callback_)) {
}

BinaryReply& BinaryReply::operator=(BinaryReply&& other) noexcept {
    if (this != &other) {
        if (pending()) {
            send({});
        }
        link_ = std::exchange(other.link_, nullptr);
        callback_ = std::move(other.callback_);
    }
    return *this;
}

BinaryReply::~BinaryReply() {
    if (pending()) {
        send({});
    }
}

void BinaryReply::send(Bytes reply) {
    const auto link = std::exchange(link_, nullptr);
    if (link == nullptr || !callback_) {
        return;
    }
    link->post([callback = std::move(callback_), reply = std::move(reply)]() mutable {
        callback(std::move(reply));
    });
}

BinaryMessenger::BinaryMessenger(std::shared_ptr<detail::HubLink> link) : link_(std::move(link)) {
}

void BinaryMessenger::send(std::string channel, Bytes message, ReplyCallback onReply) const {
    BinaryMessenger* peer = peer_;
    link_->post([peer, channel = std::move(channel), message = std::move(message),
                 onReply = std::move(onReply)]() mutable {
        peer->deliver(channel, std::move(message), std::move(onReply));
    });
}

void BinaryMessenger::setMessageHandler(const std::string& channel, MessageHandler handler) {
    Q_ASSERT(link_->onContextThread());
    if (handler) {
        handlers_.insert_or_assign(channel, std::move(handler));
    } else {
        handlers_.erase(channel);
    }
}

void BinaryMessenger::deliver(const std::string& channel, Bytes message, ReplyCallback onReply) {
    BinaryReply reply(link_, std::move(onReply));
    const auto it = handlers_.find(channel);
    if (it == handlers_.end()) {
        reply.send({});
        return;
    }
    // A copy: the handler may replace or remove itself while it runs.
    const MessageHandler handler = it->second;
    handler(std::move(message), std::move(reply));
}

namespace {

std::unique_ptr<QObject> makeContext() {
    auto context = std::make_unique<QObject>();
    // Handlers belong on the application's thread even if the hub is built
    // elsewhere (moving is allowed: the object is still on this thread).
    if (const auto* app = QCoreApplication::instance()) {
        context->moveToThread(app->thread());
    }
    return context;
}

}  // namespace

MessengerHub::MessengerHub() : MessengerHub(makeContext()) {
}

MessengerHub::MessengerHub(std::unique_ptr<QObject> context)
    : link_(std::make_shared<detail::HubLink>(context.get())),
      native_(link_),
      ui_(link_),
      context_(std::move(context)) {
    native_.peer_ = &ui_;
    ui_.peer_ = &native_;
}

MessengerHub::~MessengerHub() {
    link_->close();
}

}  // namespace zelvo::engine
