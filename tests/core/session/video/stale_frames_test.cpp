#include "core/session/video/stale_frames.h"

#include <gtest/gtest.h>

namespace zelvo {
namespace {

using namespace std::chrono_literals;

// A burst shows only its last frame; a decoder that stays behind still shows
// a frame every kLongestSkip.
TEST(StaleFramesTest, SkipsFramesWithANewerOneWaitingButNeverFreezes) {
    StaleFrames frames;
    const auto start = StaleFrames::Clock::time_point{} + 1h;
    struct Step {
        std::chrono::milliseconds at;
        bool newerWaiting;
        bool shown;
    };
    for (const auto& [at, newerWaiting, shown] : {
             Step{0ms, false, true},  // nothing behind it
             Step{5ms, true, false},  // a burst: stale
             Step{10ms, true, false},
             Step{15ms, false, true},   // its last frame
             Step{20ms, true, false},   // behind for good from here
             Step{114ms, true, false},  // 99 ms since the last shown
             Step{115ms, true, true},   // 100 ms: shown all the same
             Step{120ms, true, false},
         }) {
        SCOPED_TRACE(at.count());
        EXPECT_EQ(frames.show(newerWaiting, start + at), shown);
    }
    EXPECT_EQ(frames.skipped(), 5u);
}

}  // namespace
}  // namespace zelvo
