#include "core/session/control_channel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "core/platform/socket.h"
#include "tests/core/session/control_test_support.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using test::hexBytes;
using test::waitUntil;

// Collects the clipboard texts the receiver hands over.
class Inbox {
  public:
    ControlChannel::ClipboardHandler handler() {
        return [this](std::string text) {
            std::lock_guard guard(lock_);
            texts_.push_back(std::move(text));
            changed_.notify_all();
        };
    }
    // Waits (bounded) for count texts and returns what arrived.
    std::vector<std::string> waitFor(std::size_t count) {
        std::unique_lock guard(lock_);
        changed_.wait_for(guard, 20s, [&] { return texts_.size() >= count; });
        return texts_;
    }
    std::vector<std::string> texts() {
        std::lock_guard guard(lock_);
        return texts_;
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> texts_;
};

ControlMessage touchMove(uint64_t pointer, int32_t x) {
    return encodeTouchEvent(TouchAction::Move, pointer, x, x, 1080, 2340);
}

ControlMessage key(int32_t code) {
    return encodeKeyEvent(KeyAction::Down, code, 0, 0);
}

// Reads exactly size bytes as the phone; empty when the channel closed first.
std::vector<uint8_t> phoneReads(int fd, std::size_t size) {
    std::vector<uint8_t> bytes(size);
    if (!platform::recvExact(fd, bytes.data(), size))
        return {};
    return bytes;
}

// Reads as the phone until the channel's side is closed; true on a clean end.
bool phoneSeesEndOfStream(int fd) {
    uint8_t buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n == 0)
            return true;
        if (n < 0)
            return false;
    }
}

class ControlChannelTest : public ::testing::Test {
  protected:
    void start() { channel.start(std::move(pair.ours), inbox.handler()); }

    // The phone never reads, so a message far larger than any socket buffer
    // keeps the sender stuck in its send: later pushes stay in the queue.
    void blockSender() {
        channel.sendText(std::string(8 << 20, 'x'));
        ASSERT_TRUE(waitUntil([&] { return channel.pendingForTest().empty(); }));
    }

    std::vector<ControlMessage> pending() {
        const auto queue = channel.pendingForTest();
        return {queue.begin(), queue.end()};
    }

    test::SocketPair pair = test::makeSocketPair();
    Inbox inbox;
    ControlChannel channel;
};

TEST_F(ControlChannelTest, TouchMovesCoalesceWhileTheSenderIsBlocked) {
    std::vector<ControlMessage> tenMoves;
    for (int32_t x = 0; x < 10; ++x)
        tenMoves.push_back(touchMove(1, x));
    const ControlMessage down = encodeTouchEvent(TouchAction::Down, 1, 5, 5, 1080, 2340);
    const ControlMessage up = encodeTouchEvent(TouchAction::Up, 1, 5, 5, 1080, 2340);
    const struct {
        const char* name;
        std::vector<ControlMessage> pushed;
        std::vector<ControlMessage> expected;
    } cases[] = {
        {"ten moves of one pointer keep the last", tenMoves, {touchMove(1, 9)}},
        {"another pointer in between",
         {touchMove(1, 1), touchMove(2, 2), touchMove(1, 3), touchMove(1, 4)},
         {touchMove(1, 1), touchMove(2, 2), touchMove(1, 4)}},
        {"down then move", {down, touchMove(1, 6)}, {down, touchMove(1, 6)}},
        {"move then up", {touchMove(1, 6), up}, {touchMove(1, 6), up}},
        {"move after a key", {key(3), touchMove(1, 6)}, {key(3), touchMove(1, 6)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pair = test::makeSocketPair();
        start();  // a fresh connection starts with an empty queue
        blockSender();
        for (const ControlMessage& message : c.pushed)
            channel.push(message);
        EXPECT_EQ(pending(), c.expected);
    }
}

TEST_F(ControlChannelTest, QueueHoldsNoMoreThanOneOverTheCap) {
    start();
    blockSender();
    for (int32_t code = 0; code < static_cast<int32_t>(ControlChannel::kMaxPending); ++code) {
        channel.push(key(code));
    }
    channel.push(touchMove(1, 0));  // 2000 wait: still accepted
    channel.push(key(9999));        // more than 2000 wait: dropped
    std::vector<ControlMessage> queue = pending();
    ASSERT_EQ(queue.size(), ControlChannel::kMaxPending + 1);
    EXPECT_EQ(queue.back(), touchMove(1, 0));

    channel.push(touchMove(1, 7));  // coalescing comes before the cap
    queue = pending();
    ASSERT_EQ(queue.size(), ControlChannel::kMaxPending + 1);
    EXPECT_EQ(queue.front(), key(0));
    EXPECT_EQ(queue.back(), touchMove(1, 7));
}

TEST_F(ControlChannelTest, PushesAreDroppedWhileNotRunning) {
    channel.sendKeyEvent(KeyAction::Down, 3, 0, 0);
    EXPECT_FALSE(channel.running());
    EXPECT_TRUE(channel.pendingForTest().empty());

    start();
    EXPECT_TRUE(channel.running());
    channel.stop();
    EXPECT_FALSE(channel.running());
    channel.sendKeyEvent(KeyAction::Down, 3, 0, 0);
    EXPECT_TRUE(channel.pendingForTest().empty());
}

TEST_F(ControlChannelTest, SenderDeliversEveryMessageInOrder) {
    const std::string largestClip(control::kMaxSetClipboardText, 'c');
    start();
    channel.sendKeyEvent(KeyAction::Down, 3, 0, 0x3000);
    channel.sendText("hola");
    channel.sendTouchEvent(TouchAction::Down, 1, 10, 20, 1080, 2340);
    channel.sendTouchEvent(TouchAction::Move, 1, 11, 21, 1080, 2340);
    channel.sendScrollEvent(10, 20, 1080, 2340, 0.0f, -1.0f);
    channel.sendBackOrScreenOn();
    channel.sendGetClipboard(true);
    EXPECT_TRUE(channel.sendSetClipboard(largestClip, true));
    EXPECT_FALSE(channel.sendSetClipboard(largestClip + "c", true));
    channel.sendSetDisplayPower(false);
    channel.sendRotateDevice();
    channel.sendResetVideo();

    std::vector<uint8_t> expected;
    for (const ControlMessage& message : {
             encodeKeyEvent(KeyAction::Down, 3, 0, 0x3000),
             encodeText("hola"),
             encodeTouchEvent(TouchAction::Down, 1, 10, 20, 1080, 2340),
             encodeTouchEvent(TouchAction::Move, 1, 11, 21, 1080, 2340),
             encodeScrollEvent(10, 20, 1080, 2340, 0.0f, -1.0f),
             hexBytes("04 00"),
             hexBytes("04 01"),
             encodeGetClipboard(true),
             encodeSetClipboard(largestClip, true).value(),
             encodeSetDisplayPower(false),
             encodeRotateDevice(),
             encodeResetVideo(),
         }) {
        expected.insert(expected.end(), message.begin(), message.end());
    }
    EXPECT_EQ(phoneReads(pair.peer.get(), expected.size()), expected);
}

TEST_F(ControlChannelTest, FailedSendStopsTheChannelAndLaterPushesDrop) {
    start();
    pair.peer.reset();  // the phone vanished
    channel.sendKeyEvent(KeyAction::Down, 3, 0, 0);
    ASSERT_TRUE(waitUntil([&] { return !channel.running(); }));

    channel.sendKeyEvent(KeyAction::Up, 3, 0, 0);
    EXPECT_TRUE(channel.pendingForTest().empty());
}

TEST_F(ControlChannelTest, ReceiverDeliversClipboardTexts) {
    start();
    platform::sendAll(pair.peer.get(),
                      hexBytes("01 0000000000000001  00 00000004 686F6C61  00 00000000"));
    EXPECT_EQ(inbox.waitFor(2), (std::vector<std::string>{"hola", ""}));
}

TEST_F(ControlChannelTest, UnknownDeviceMessageEndsReceiverButKeysStillFlow) {
    start();
    platform::sendAll(pair.peer.get(), hexBytes("05  00 00000004 686F6C61"));
    ASSERT_TRUE(waitUntil([&] { return channel.receiverEndedForTest(); }));
    EXPECT_TRUE(inbox.texts().empty());

    EXPECT_TRUE(channel.running());
    channel.sendKeyEvent(KeyAction::Down, 4, 0, 0);
    EXPECT_EQ(phoneReads(pair.peer.get(), 14), encodeKeyEvent(KeyAction::Down, 4, 0, 0));
}

TEST_F(ControlChannelTest, OversizedClipboardEndsReceiverBeforeItsText) {
    // Only the header is sent and the phone stays connected: the receiver
    // can end only by rejecting the length before reading or allocating.
    for (const char* header : {"00 00040001", "00 FFFFFFFF"}) {
        SCOPED_TRACE(header);
        pair = test::makeSocketPair();
        start();
        platform::sendAll(pair.peer.get(), hexBytes(header));
        EXPECT_TRUE(waitUntil([&] { return channel.receiverEndedForTest(); }));
        EXPECT_TRUE(channel.running());
    }
    EXPECT_TRUE(inbox.texts().empty());
}

TEST_F(ControlChannelTest, StopReturnsWhileBothThreadsAreBlocked) {
    start();
    blockSender();  // the receiver is blocked too: the phone sends nothing
    auto stopped = std::async(std::launch::async, [&] { channel.stop(); });
    ASSERT_EQ(stopped.wait_for(20s), std::future_status::ready);

    EXPECT_FALSE(channel.running());
    EXPECT_TRUE(channel.receiverEndedForTest());
    EXPECT_TRUE(phoneSeesEndOfStream(pair.peer.get()));
}

TEST_F(ControlChannelTest, StartAgainReplacesTheConnection) {
    start();
    blockSender();
    channel.push(key(1));
    ASSERT_EQ(pending().size(), 1u);

    test::SocketPair second = test::makeSocketPair();
    Inbox secondInbox;
    channel.start(std::move(second.ours), secondInbox.handler());
    EXPECT_TRUE(channel.running());
    EXPECT_TRUE(channel.pendingForTest().empty());
    EXPECT_TRUE(phoneSeesEndOfStream(pair.peer.get()));

    channel.push(key(2));
    EXPECT_EQ(phoneReads(second.peer.get(), 14), key(2));
    platform::sendAll(second.peer.get(), hexBytes("00 00000002 6869"));
    EXPECT_EQ(secondInbox.waitFor(1), std::vector<std::string>{"hi"});
    EXPECT_TRUE(inbox.texts().empty());
    channel.stop();  // before secondInbox goes away
}

}  // namespace
}  // namespace zelvo
