#include "core/plugin/main_thread_queue.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <map>
#include <thread>
#include <vector>

#include "tests/core/plugin/plugin_fixture.h"

namespace zelvo::test {
namespace {

TEST(MainThreadQueueTest, TasksFromManyThreadsRunOnTheGuiThreadInOrderPerThread) {
    MainThreadQueue queue;
    constexpr int kThreads = 5;
    constexpr int kPerThread = 10;
    std::vector<std::pair<int, int>> ran;  // (thread, sequence), GUI thread only
    bool offGuiThread = false;
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
        producers.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                queue.post([&, t, i] {
                    offGuiThread |= QThread::currentThread() != qApp->thread();
                    ran.emplace_back(t, i);
                    // A task may post another; it runs on a later drain.
                    if (t == 0 && i == kPerThread - 1)
                        queue.post([&] { ran.emplace_back(kThreads, 0); });
                });
            }
        });
    }
    for (auto& producer : producers)
        producer.join();
    ASSERT_TRUE(spinUntil([&] { return ran.size() == kThreads * kPerThread + 1; }));
    EXPECT_FALSE(offGuiThread);
    std::map<int, int> next;
    for (const auto& [thread, sequence] : ran)
        EXPECT_EQ(sequence, next[thread]++) << "thread " << thread;
    EXPECT_EQ(ran.back(), std::make_pair(kThreads, 0));
}

TEST(MainThreadQueueTest, NothingRunsAfterTheQueueIsGone) {
    int ran = 0;
    {
        MainThreadQueue queue;
        std::thread([&] {
            for (int i = 0; i < 5; ++i)
                queue.post([&] { ++ran; });
        }).join();
    }
    flushEvents();
    EXPECT_EQ(ran, 0);
}

}  // namespace
}  // namespace zelvo::test
