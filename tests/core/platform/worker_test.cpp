#include "core/platform/worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <string>

#include "core/platform/socket.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/scripted_server.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace zelvo::platform {
namespace {

using namespace std::chrono_literals;

// A server that accepts and then never sends, until the test ends.
class SilentServer {
  public:
    SilentServer() : server_([this](int, int) { released_.wait(); }) {}
    ~SilentServer() { release_.set_value(); }
    uint16_t port() const { return server_.port(); }
    int connections() const { return server_.connections(); }

  private:
    std::promise<void> release_;
    std::shared_future<void> released_ = release_.get_future().share();
    test::ScriptedServer server_;
};

TEST(Worker, StopWakesTimedAndConditionWaits) {
    std::promise<bool> slept;
    std::promise<bool> waited;
    Worker sleeper;
    Worker waiter;
    std::mutex mutex;
    std::condition_variable_any wake;
    sleeper.start("test-sleep", [&](const StopToken& stop) { slept.set_value(stop.sleepFor(1h)); });
    waiter.start("test-wait", [&](const StopToken& stop) {
        std::unique_lock lock(mutex);
        waited.set_value(stop.waitFor(wake, lock, 1h, [] { return false; }));
    });
    auto sleptResult = slept.get_future();
    auto waitedResult = waited.get_future();
    EXPECT_EQ(sleptResult.wait_for(50ms), std::future_status::timeout);

    sleeper.requestStop();
    waiter.requestStop();
    ASSERT_EQ(sleptResult.wait_for(5s), std::future_status::ready);
    ASSERT_EQ(waitedResult.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(sleptResult.get());  // woken early, not timed out
    EXPECT_FALSE(waitedResult.get());
    EXPECT_TRUE(sleeper.stopRequested());
}

TEST(Worker, AShortSleepRunsOutWithoutAStop) {
    std::promise<bool> slept;
    Worker worker;
    worker.start("test-sleep", [&](const StopToken& stop) { slept.set_value(stop.sleepFor(1ms)); });
    auto result = slept.get_future();
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(result.get());
}

TEST(Worker, StopShutsABlockedReceiveOnAWatchedSocket) {
    SilentServer server;
    std::promise<void> connected;
    std::promise<bool> received;
    Worker worker;
    worker.start("test-recv", [&](const StopToken& stop) {
        UniqueFd fd = connectLoopback(server.port());
        const auto watch = stop.watchSocket(fd.get());
        connected.set_value();
        char byte;
        received.set_value(recvExact(fd.get(), &byte, 1));
    });
    connected.get_future().wait();
    auto result = received.get_future();
    EXPECT_EQ(result.wait_for(50ms), std::future_status::timeout);

    worker.requestStop();
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(result.get());
    worker.stop();
}

TEST(Worker, ASocketWatchedAfterTheStopIsShutAtOnce) {
    SilentServer server;
    std::promise<void> stopRequested;
    std::promise<bool> received;
    Worker worker;
    worker.start("test-late", [&](const StopToken& stop) {
        stopRequested.get_future().wait();
        UniqueFd fd = connectLoopback(server.port());
        const auto watch = stop.watchSocket(fd.get());
        char byte;
        received.set_value(recvExact(fd.get(), &byte, 1));
    });
    worker.requestStop();
    stopRequested.set_value();
    auto result = received.get_future();
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(result.get());
}

TEST(Worker, StopInterruptsABlockedFfmpegRead) {
    SilentServer server;
    std::promise<int> opened;
    Worker worker;
    worker.start("test-ffmpeg", [&](const StopToken& stop) {
        AVFormatContext* context = avformat_alloc_context();
        context->interrupt_callback = stop.ffmpegInterrupt();
        const std::string url = "tcp://127.0.0.1:" + std::to_string(server.port());
        // Probing waits for bytes that never come; on failure FFmpeg frees
        // the context itself.
        const int result = avformat_open_input(&context, url.c_str(), nullptr, nullptr);
        if (result >= 0)
            avformat_close_input(&context);
        opened.set_value(result);
    });
    auto result = opened.get_future();
    ASSERT_TRUE(test::waitUntil([&] { return server.connections() == 1; }));
    EXPECT_EQ(result.wait_for(200ms), std::future_status::timeout);

    worker.requestStop();
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(result.get(), AVERROR_EXIT);
}

TEST(Worker, RestartingRunsTheNewBodyAfterTheOldOneEnded) {
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    Worker worker;
    for (int i = 0; i < 3; ++i) {
        worker.start("test-again", [&](const StopToken& stop) {
            most = std::max(most.load(), ++running);
            stop.sleepFor(1h);
            --running;
        });
    }
    worker.stop();
    EXPECT_EQ(most.load(), 1);
    EXPECT_EQ(running.load(), 0);
}

}  // namespace
}  // namespace zelvo::platform
