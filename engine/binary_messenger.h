#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QObject;

namespace zelvo::engine {

using Bytes = std::vector<uint8_t>;

namespace detail {
class HubLink;
}

// Receives the reply to a sent message on the GUI thread. An empty reply means
// the other end has no handler for the channel ("not implemented").
using ReplyCallback = std::function<void(Bytes reply)>;

// The answer owed to one received message. Move-only; the first send() is the
// answer. It may be sent later, from any thread, after other messages were
// handled. Destroying it unanswered sends an empty reply, so a sender never
// waits forever for a handler that forgot it.
class BinaryReply {
  public:
    BinaryReply() = default;
    BinaryReply(BinaryReply&& other) noexcept;
    BinaryReply& operator=(BinaryReply&& other) noexcept;
    BinaryReply(const BinaryReply&) = delete;
    BinaryReply& operator=(const BinaryReply&) = delete;
    ~BinaryReply();

    void send(Bytes reply);
    bool pending() const { return link_ != nullptr; }

  private:
    friend class BinaryMessenger;
    BinaryReply(std::shared_ptr<detail::HubLink> link, ReplyCallback callback);

    std::shared_ptr<detail::HubLink> link_;
    ReplyCallback callback_;
};

using MessageHandler = std::function<void(Bytes message, BinaryReply reply)>;

// One end of the in-process link between the native core and the UI. A message
// sent on a channel from one end reaches the other end's handler for that
// channel. Bytes are copied; the two ends share no memory.
class BinaryMessenger {
  public:
    BinaryMessenger(const BinaryMessenger&) = delete;
    BinaryMessenger& operator=(const BinaryMessenger&) = delete;

    // Any thread. Delivery and the reply callback always run later, on the GUI
    // thread, in the order of sending. After the hub is gone nothing is sent.
    void send(std::string channel, Bytes message, ReplyCallback onReply = {}) const;

    // GUI thread only. An empty handler removes the channel's handler.
    void setMessageHandler(const std::string& channel, MessageHandler handler);

  private:
    friend class MessengerHub;
    explicit BinaryMessenger(std::shared_ptr<detail::HubLink> link);

    void deliver(const std::string& channel, Bytes message, ReplyCallback onReply);

    std::shared_ptr<detail::HubLink> link_;
    BinaryMessenger* peer_ = nullptr;
    std::unordered_map<std::string, MessageHandler> handlers_;
};

// Joins the native end and the UI end. Create it on the GUI thread, which runs
// every handler and reply callback. Messages and replies still in flight when
// the hub is destroyed are dropped, and a BinaryReply answered after that does
// nothing. Channels and event sinks refer to an end, so they must go first.
class MessengerHub {
  public:
    MessengerHub();
    ~MessengerHub();
    MessengerHub(const MessengerHub&) = delete;
    MessengerHub& operator=(const MessengerHub&) = delete;

    BinaryMessenger& nativeSide() { return native_; }
    BinaryMessenger& uiSide() { return ui_; }

  private:
    explicit MessengerHub(std::unique_ptr<QObject> context);

    std::shared_ptr<detail::HubLink> link_;
    BinaryMessenger native_;
    BinaryMessenger ui_;
    // Last, so it goes first: its pending posted deliveries are discarded
    // while both ends still exist.
    std::unique_ptr<QObject> context_;
};

}  // namespace zelvo::engine
