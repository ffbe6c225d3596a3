#include "core/session/control_channel.h"

#include <algorithm>
#include <utility>

#include "core/platform/socket.h"

namespace zelvo {

namespace {

// Type, action and pointer id: the part of a touch message that says which
// finger does what.
constexpr std::size_t kTouchIdentityBytes = 10;

bool isTouchMove(const ControlMessage& message) {
    return message.size() > 1 && message[0] == control::kTypeTouchEvent &&
           message[1] == static_cast<uint8_t>(TouchAction::Move);
}

bool sameTouchIdentity(const ControlMessage& a, const ControlMessage& b) {
    return a.size() == b.size() && a.size() >= kTouchIdentityBytes &&
           std::equal(a.begin(), a.begin() + kTouchIdentityBytes, b.begin());
}

}  // namespace

ControlChannel::~ControlChannel() {
    stop();
}

void ControlChannel::start(platform::UniqueFd socket, ClipboardHandler onPhoneClipboard) {
    stop();  // the old threads are joined before new ones begin
    if (!socket)
        return;
    const int fd = socket.get();
    {
        std::lock_guard guard(lock_);
        socket_ = std::move(socket);
        running_ = true;
        queue_.clear();
        onPhoneClipboard_ = std::move(onPhoneClipboard);
    }
    receiverEnded_ = false;
    // The threads use the descriptor number only: it stays open until both
    // are joined, so it cannot be reused under them.
    sender_.start("zelvo-ctl-send",
                  [this, fd](const platform::StopToken& stop) { sendLoop(stop, fd); });
    receiver_.start("zelvo-ctl-recv",
                    [this, fd](const platform::StopToken& stop) { receiveLoop(stop, fd); });
}

void ControlChannel::stop() {
    {
        std::lock_guard guard(lock_);
        running_ = false;
    }
    // The stop requests shut the socket down, ending a send or receive
    // blocked in the threads; the close below waits until both are joined.
    sender_.requestStop();
    receiver_.requestStop();
    sender_.stop();
    receiver_.stop();
    std::lock_guard guard(lock_);
    socket_.reset();
    queue_.clear();
}

void ControlChannel::push(ControlMessage message) {
    std::lock_guard guard(lock_);
    if (!running_)
        return;
    if (isTouchMove(message) && !queue_.empty() && sameTouchIdentity(queue_.back(), message)) {
        queue_.back() = std::move(message);
        return;
    }
    if (queue_.size() > kMaxPending)
        return;
    queue_.push_back(std::move(message));
    wake_.notify_one();
}

void ControlChannel::sendLoop(const platform::StopToken& stop, int fd) {
    const auto watch = stop.watchSocket(fd);
    std::unique_lock guard(lock_);
    for (;;) {
        stop.wait(wake_, guard, [this] { return !running_ || !queue_.empty(); });
        if (!running_ || stop.stopRequested())
            return;
        ControlMessage message = std::move(queue_.front());
        queue_.pop_front();
        guard.unlock();  // never hold the lock across the network
        const bool sent = platform::sendAll(fd, message);
        guard.lock();
        if (!sent) {
            // The phone is gone: later pushes are dropped until the next start.
            running_ = false;
            return;
        }
    }
}

void ControlChannel::receiveLoop(const platform::StopToken& stop, int fd) {
    const auto watch = stop.watchSocket(fd);
    while (std::optional<DeviceMessage> message = readDeviceMessage(fd)) {
        if (message->kind == DeviceMessage::Kind::Clipboard && onPhoneClipboard_) {
            onPhoneClipboard_(std::move(message->clipboardText));
        }
    }
    // Nobody is told: the session notices a lost phone on the video socket.
    receiverEnded_ = true;
}

void ControlChannel::sendKeyEvent(KeyAction action, int32_t keyCode, int32_t repeat,
                                  int32_t metaState) {
    push(encodeKeyEvent(action, keyCode, repeat, metaState));
}

void ControlChannel::sendKeyPress(int32_t keyCode) {
    sendKeyEvent(KeyAction::Down, keyCode, 0, 0);
    sendKeyEvent(KeyAction::Up, keyCode, 0, 0);
}

void ControlChannel::sendText(std::string_view utf8) {
    push(encodeText(utf8));
}

void ControlChannel::sendTouchEvent(TouchAction action, uint64_t pointerId, int32_t x, int32_t y,
                                    uint16_t frameWidth, uint16_t frameHeight) {
    push(encodeTouchEvent(action, pointerId, x, y, frameWidth, frameHeight));
}

void ControlChannel::sendScrollEvent(int32_t x, int32_t y, uint16_t frameWidth,
                                     uint16_t frameHeight, float horizontal, float vertical) {
    push(encodeScrollEvent(x, y, frameWidth, frameHeight, horizontal, vertical));
}

void ControlChannel::sendBackOrScreenOn() {
    push(encodeBackOrScreenOn(KeyAction::Down));
    push(encodeBackOrScreenOn(KeyAction::Up));
}

void ControlChannel::sendGetClipboard(bool cut) {
    push(encodeGetClipboard(cut));
}

bool ControlChannel::sendSetClipboard(std::string_view utf8, bool paste) {
    std::optional<ControlMessage> message = encodeSetClipboard(utf8, paste);
    if (!message)
        return false;
    push(std::move(*message));
    return true;
}

void ControlChannel::sendSetDisplayPower(bool on) {
    push(encodeSetDisplayPower(on));
}

void ControlChannel::sendRotateDevice() {
    push(encodeRotateDevice());
}

void ControlChannel::sendResetVideo() {
    push(encodeResetVideo());
}

std::deque<ControlMessage> ControlChannel::pendingForTest() const {
    std::lock_guard guard(lock_);
    return queue_;
}

}  // namespace zelvo
