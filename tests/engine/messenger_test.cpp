#include <gtest/gtest.h>

#include <QThread>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/binary_messenger.h"
#include "tests/engine/test_support.h"

namespace zelvo::engine {
namespace {

// Everything one end's handler saw on one channel.
struct Inbox {
    std::vector<Bytes> messages;
    std::vector<BinaryReply> replies;
    bool allOnGuiThread = true;

    MessageHandler handler() {
        return [this](Bytes message, BinaryReply reply) {
            allOnGuiThread = allOnGuiThread && QThread::currentThread() == qApp->thread();
            messages.push_back(std::move(message));
            replies.push_back(std::move(reply));
        };
    }
};

// The replies one sender received, in arrival order.
struct Outbox {
    std::vector<Bytes> replies;
    bool allOnGuiThread = true;

    ReplyCallback callback() {
        return [this](Bytes reply) {
            allOnGuiThread = allOnGuiThread && QThread::currentThread() == qApp->thread();
            replies.push_back(std::move(reply));
        };
    }
};

class MessengerTest : public testing::Test {
  protected:
    MessengerHub hub;
};

TEST_F(MessengerTest, DeliversToTheOtherEndAndCarriesTheReplyBack) {
    const struct {
        const char* name;
        BinaryMessenger* from;
        BinaryMessenger* to;
    } directions[] = {
        {"ui to native", &hub.uiSide(), &hub.nativeSide()},
        {"native to ui", &hub.nativeSide(), &hub.uiSide()},
    };
    for (const auto& direction : directions) {
        SCOPED_TRACE(direction.name);
        Inbox inbox;
        Outbox outbox;
        direction.to->setMessageHandler("canal", inbox.handler());
        direction.from->send("canal", {1, 2, 3}, outbox.callback());
        // Never delivered while the sender is still running.
        EXPECT_TRUE(inbox.messages.empty());

        ASSERT_TRUE(processEventsUntil([&] { return inbox.messages.size() == 1; }));
        EXPECT_EQ(inbox.messages[0], (Bytes{1, 2, 3}));
        inbox.replies[0].send({9});
        ASSERT_TRUE(processEventsUntil([&] { return outbox.replies.size() == 1; }));
        EXPECT_EQ(outbox.replies[0], Bytes{9});
        // The sending end's own handler is not involved.
        direction.to->setMessageHandler("canal", {});
    }
}

TEST_F(MessengerTest, ChannelWithoutHandlerOrDroppedReplyAnswersEmpty) {
    hub.nativeSide().setMessageHandler("olvida", [](Bytes, BinaryReply) {});
    Outbox outbox;
    hub.uiSide().send("nadie", {1}, outbox.callback());
    hub.uiSide().send("olvida", {2}, outbox.callback());
    ASSERT_TRUE(processEventsUntil([&] { return outbox.replies.size() == 2; }));
    EXPECT_EQ(outbox.replies, (std::vector<Bytes>{{}, {}}));
}

TEST_F(MessengerTest, LateReplyArrivesAfterALaterMessagesReply) {
    Inbox inbox;
    hub.nativeSide().setMessageHandler("canal", inbox.handler());
    Outbox outbox;
    hub.uiSide().send("canal", {1}, outbox.callback());
    hub.uiSide().send("canal", {2}, outbox.callback());
    ASSERT_TRUE(processEventsUntil([&] { return inbox.messages.size() == 2; }));

    inbox.replies[1].send({20});
    ASSERT_TRUE(processEventsUntil([&] { return outbox.replies.size() == 1; }));
    inbox.replies[0].send({10});
    ASSERT_TRUE(processEventsUntil([&] { return outbox.replies.size() == 2; }));
    EXPECT_EQ(outbox.replies, (std::vector<Bytes>{{20}, {10}}));
}

TEST_F(MessengerTest, SendsFromAWorkerThreadRunOnTheGuiThreadInOrder) {
    Inbox inbox;
    hub.nativeSide().setMessageHandler("canal", inbox.handler());
    Outbox outbox;
    std::thread worker([&] {
        for (uint8_t i = 0; i < 20; ++i) {
            hub.uiSide().send("canal", {i}, outbox.callback());
        }
    });
    worker.join();
    ASSERT_TRUE(processEventsUntil([&] { return inbox.messages.size() == 20; }));

    // Answered from another worker thread: the callbacks still run here.
    std::thread answerer([&] {
        for (auto& reply : inbox.replies) {
            reply.send({7});
        }
    });
    answerer.join();
    ASSERT_TRUE(processEventsUntil([&] { return outbox.replies.size() == 20; }));

    for (uint8_t i = 0; i < 20; ++i) {
        EXPECT_EQ(inbox.messages[i], Bytes{i});
    }
    EXPECT_TRUE(inbox.allOnGuiThread);
    EXPECT_TRUE(outbox.allOnGuiThread);
}

TEST(MessengerHubLifetime, NothingIsDeliveredAfterTheHubIsDestroyed) {
    Inbox inbox;
    Outbox outbox;
    std::optional<BinaryReply> lateReply;
    {
        MessengerHub hub;
        hub.nativeSide().setMessageHandler(
            "canal", [&](Bytes, BinaryReply reply) { lateReply.emplace(std::move(reply)); });
        hub.uiSide().setMessageHandler("canal", inbox.handler());
        hub.uiSide().send("canal", {1}, outbox.callback());
        ASSERT_TRUE(processEventsUntil([&] { return lateReply.has_value(); }));
        // Still in flight when the hub goes.
        hub.nativeSide().send("canal", {2}, outbox.callback());
    }
    lateReply->send({3});
    flushEvents();
    EXPECT_TRUE(inbox.messages.empty());
    EXPECT_TRUE(outbox.replies.empty());
}

}  // namespace
}  // namespace zelvo::engine
