// The latency probe: its clock-offset rounds against helper scripts that
// answer well, badly or not at all, and its sample median.
#include "core/session/latency/latency_probe.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <thread>

namespace zelvo {
namespace {

using namespace std::chrono_literals;

// A helper played by /bin/sh running script; counts its installs, starts
// and uninstalls, and remembers the last process it started.
struct ScriptHelper {
    std::string script;
    std::atomic<int> installs{0}, launches{0}, uninstalls{0};
    std::atomic<pid_t> pid{0};

    ClockHelper helper() {
        return {
            .install = [this] { ++installs; },
            .launch =
                [this] {
                    ++launches;
                    auto child = platform::spawnProcess(
                        {.argv = {"/bin/sh", "-c", script}, .wantStdin = true, .wantStdout = true});
                    if (child)
                        pid = child->pid();
                    return child;
                },
            .uninstall = [this] { ++uninstalls; },
        };
    }
};

// Answers every line with the given reply, at most `answers` times.
std::string answering(const std::string& reply, int answers = 1000) {
    return "i=0; while read l; do i=$((i+1)); [ $i -gt " + std::to_string(answers) +
           " ] && exit 0; echo '" + reply + "'; done";
}

bool waitForOffset(const LatencyProbe& probe, std::chrono::milliseconds limit = 5s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!probe.offset() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    return probe.offset().has_value();
}

// Waits until the helper thread has left (the helper is gone).
bool helperEnded(const ScriptHelper& script) {
    for (int i = 0; i < 500; ++i) {
        if (script.pid != 0 && ::kill(script.pid, 0) != 0)
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(LatencyProbe, PublishesTheOffsetAfterTwentyFiveProbes) {
    // The phone's clock reads 5 s: the offset is the PC's time minus 5000 ms.
    ScriptHelper script{answering("5000000000", LatencyProbe::kProbesPerRound)};
    LatencyProbe probe(script.helper());
    probe.start();
    ASSERT_TRUE(waitForOffset(probe));
    EXPECT_NEAR(*probe.offset(), pcMilliseconds() - 5000.0, 1000.0);
    EXPECT_EQ(script.installs, 1);
    EXPECT_EQ(script.launches, 1);
    EXPECT_EQ(script.uninstalls, 1);  // after the first reply, which is not used
    probe.stop();
}

TEST(LatencyProbe, AHelperThatDiesOrTalksNonsensePublishesNothing) {
    const std::string nonsense[] = {
        answering("5000000000", 10),  // dies after 10 probes
        answering("abc"),
        answering(""),
        answering("-5000000000"),
        answering("0"),
        answering("123456789012345678901234567890"),
        answering("5000000000 ns"),
        "exit 0",
    };
    for (const std::string& script : nonsense) {
        SCOPED_TRACE(script);
        ScriptHelper helper{script};
        LatencyProbe probe(helper.helper());
        probe.start();
        EXPECT_TRUE(helperEnded(helper));
        EXPECT_FALSE(probe.offset());
        EXPECT_FALSE(probe.submit(1000));  // no offset: no frame is measured
        probe.stop();
        EXPECT_EQ(helper.uninstalls, 1);  // the helper's file never stays
    }
}

TEST(LatencyProbe, StoppingEndsAHelperThatNeverAnswers) {
    ScriptHelper script{"exec sleep 60"};
    LatencyProbe probe(script.helper());
    probe.start();
    std::this_thread::sleep_for(200ms);
    const auto before = std::chrono::steady_clock::now();
    probe.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    EXPECT_TRUE(helperEnded(script));
    EXPECT_FALSE(probe.offset());
    EXPECT_EQ(script.uninstalls, 1);
}

TEST(LatencyProbe, AHelperThatCannotStartPublishesNothing) {
    ClockHelper missing{.install = [] {}, .launch = [] { return nullptr; }, .uninstall = [] {}};
    LatencyProbe probe(missing);
    probe.start();
    std::this_thread::sleep_for(50ms);
    probe.stop();
    EXPECT_FALSE(probe.offset());
}

TEST(LatencyProbe, MeasuresOneFrameAtATimeAgainstTheOffset) {
    // The phone's clock is the PC's minus 5 s (5000000000 ns replies).
    ScriptHelper script{answering("5000000000")};
    LatencyProbe probe(script.helper());
    probe.start();
    ASSERT_TRUE(waitForOffset(probe));
    const double offset = *probe.offset();
    // A frame captured 30 ms ago on the phone's clock.
    const auto pts = static_cast<int64_t>((pcMilliseconds() - offset - 30.0) * 1000.0);
    EXPECT_TRUE(probe.submit(pts));
    EXPECT_FALSE(probe.submit(pts));  // one in flight
    probe.finished();
    const double median = probe.takeMedian();
    EXPECT_GE(median, 30.0);
    EXPECT_LT(median, 100.0);
    // A frame from the future, or 2 s old, is no sample.
    EXPECT_TRUE(probe.submit(pts + 10'000'000));
    probe.finished();
    EXPECT_TRUE(probe.submit(pts - 2'000'000));
    probe.finished();
    EXPECT_EQ(probe.takeMedian(), -1);
    probe.stop();
}

TEST(LatencyProbe, TakesTheUpperMedianAndClears) {
    LatencyProbe probe(ClockHelper{});
    for (const double sample : {30.0, 10.0, 20.0, 40.0})
        probe.addSample(sample);
    EXPECT_EQ(probe.takeMedian(), 30.0);
    EXPECT_EQ(probe.takeMedian(), -1.0);
    for (const double dropped : {0.0, -3.0, 2000.0, 2500.0})
        probe.addSample(dropped);
    EXPECT_EQ(probe.takeMedian(), -1.0);
}

TEST(LatencyProbe, KeepsAtMostFiveHundredSamplesUntilTheNextMedian) {
    LatencyProbe probe(ClockHelper{});
    for (int i = 1; i <= 600; ++i)
        probe.addSample(i);  // 501..600 are dropped
    EXPECT_EQ(probe.takeMedian(), 251.0);
    probe.addSample(7);
    EXPECT_EQ(probe.takeMedian(), 7.0);
}

TEST(LatencyProbe, ReadsOnlyPlainPositiveNanoseconds) {
    EXPECT_EQ(parseClockReply("123456789"), 123456789);
    EXPECT_EQ(parseClockReply("999999999999999999"), 999999999999999999);
    for (const char* bad :
         {"", "-1", "+1", "0", "1.5", "12 ", " 12", "1e9", "abc", "9999999999999999999", "12\r"})
        EXPECT_FALSE(parseClockReply(bad)) << bad;
}

}  // namespace
}  // namespace zelvo
