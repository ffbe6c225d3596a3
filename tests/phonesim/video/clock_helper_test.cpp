#include "tools/phone-sim/video/clock_helper.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "tools/phone-sim/video/fd_io.h"

namespace zelvo::sim {
namespace {

TEST(ClockHelper, AnswersEachLineWithMonotonicNanosecondsUntilInputEnds) {
    int in[2], out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    int exitCode = -1;
    std::thread helper([&] { exitCode = runClockHelper(in[0], out[1]); });

    int64_t before = monotonicNanos();
    ASSERT_TRUE(writeAll(in[1], "x\nx\n"));
    ASSERT_TRUE(writeAll(in[1], "x"));  // a line in two pieces
    ASSERT_TRUE(writeAll(in[1], "\n"));
    std::string replies;
    char c;
    while (std::count(replies.begin(), replies.end(), '\n') < 3 && ::read(out[0], &c, 1) == 1)
        replies += c;
    int64_t after = monotonicNanos();
    ::close(in[1]);
    helper.join();
    EXPECT_EQ(exitCode, 0);

    int64_t previous = before;
    size_t start = 0;
    for (int line = 0; line < 3; ++line) {
        size_t end = replies.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        int64_t value = std::stoll(replies.substr(start, end - start));
        EXPECT_GE(value, previous);
        EXPECT_LE(value, after);
        previous = value;
        start = end + 1;
    }
    EXPECT_EQ(start, replies.size());
    ::close(in[0]);
    ::close(out[0]);
    ::close(out[1]);
}

TEST(ClockHelper, EndsWhenItsOutputIsGone) {
    int in[2], out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    ::close(out[0]);
    ASSERT_TRUE(writeAll(in[1], "x\n"));
    EXPECT_EQ(runClockHelper(in[0], out[1]), 1);
    ::close(in[0]);
    ::close(in[1]);
    ::close(out[1]);
}

}  // namespace
}  // namespace zelvo::sim
