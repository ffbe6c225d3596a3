#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "core/platform/unique_fd.h"
#include "core/platform/worker.h"
#include "core/session/control_messages.h"

namespace zelvo {

// The control connection of a mirroring session: a bounded queue of outgoing
// messages drained by a sender thread, and a receiver thread that reads the
// phone's messages and hands clipboard texts to a handler.
//
// Ownership: start() takes the control socket; the channel shuts it down and
// closes it in stop() (or in the destructor), after both threads are joined.
//
// Threads: start(), stop() and the destructor belong to the owner and are
// called from one thread at a time; push() and the send*() encoders may be
// called from any thread and never block on the network.
class ControlChannel {
  public:
    // Called on the receiver thread with each clipboard text the phone sends
    // (possibly empty). It must return quickly and must not throw.
    using ClipboardHandler = std::function<void(std::string text)>;

    // A push is dropped when more than this many messages already wait.
    static constexpr std::size_t kMaxPending = 2000;

    ControlChannel() = default;
    ~ControlChannel();
    ControlChannel(const ControlChannel&) = delete;
    ControlChannel& operator=(const ControlChannel&) = delete;

    // Stops what runs, then attaches the socket and starts the sender and the
    // receiver. An invalid socket leaves the channel stopped.
    void start(platform::UniqueFd socket, ClipboardHandler onPhoneClipboard);

    // Shuts the socket down (waking both threads), joins them, closes the
    // socket and drops every queued message. Harmless when stopped.
    void stop();

    // True from start() until stop() or the first failed send.
    bool running() const { return running_.load(); }

    // Queues one encoded message. Dropped while not running and when more
    // than kMaxPending wait. A touch move replaces the newest queued message
    // when that one is a move of the same pointer, so a stalled connection
    // never builds up stale positions.
    void push(ControlMessage message);

    // Each builds one message (see control_messages.h) and pushes it.
    void sendKeyEvent(KeyAction action, int32_t keyCode, int32_t repeat, int32_t metaState);
    // A whole key press: the down and then the up, no repeat, no modifiers.
    void sendKeyPress(int32_t keyCode);
    void sendText(std::string_view utf8);
    void sendTouchEvent(TouchAction action, uint64_t pointerId, int32_t x, int32_t y,
                        uint16_t frameWidth, uint16_t frameHeight);
    void sendScrollEvent(int32_t x, int32_t y, uint16_t frameWidth, uint16_t frameHeight,
                         float horizontal, float vertical);
    // Pushes the down and then the up.
    void sendBackOrScreenOn();
    void sendGetClipboard(bool cut);
    // False, and nothing is pushed, when the text is longer than
    // control::kMaxSetClipboardText bytes.
    bool sendSetClipboard(std::string_view utf8, bool paste);
    void sendSetDisplayPower(bool on);
    void sendRotateDevice();
    void sendResetVideo();

    // Test hooks, no use in the program: a copy of the messages still
    // waiting for the sender, and whether the receiver thread has returned
    // since the last start().
    std::deque<ControlMessage> pendingForTest() const;
    bool receiverEndedForTest() const { return receiverEnded_.load(); }

  private:
    void sendLoop(const platform::StopToken& stop, int fd);
    void receiveLoop(const platform::StopToken& stop, int fd);

    mutable std::mutex lock_;  // guards queue_ and socket_
    std::condition_variable_any wake_;
    std::deque<ControlMessage> queue_;  // oldest first
    std::atomic<bool> running_{false};  // written under lock_
    platform::UniqueFd socket_;
    // Written only by start(), while no receiver runs; read by the receiver.
    ClipboardHandler onPhoneClipboard_;
    platform::Worker sender_;
    platform::Worker receiver_;
    std::atomic<bool> receiverEnded_{true};
};

}  // namespace zelvo
