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
             Step{515ms, true, false},  // a burst after a quiet half second
             Step{520ms, false, true},  // shows only its last frame too
             Step{530ms, true, false},  // behind for good from here
             Step{629ms, true, false},  // 99 ms of skipping
             Step{630ms, true, true},   // 100 ms: shown all the same
             Step{635ms, true, false},  // a new run of skips starts
             Step{734ms, true, false},
             Step{735ms, true, true},
         }) {
        SCOPED_TRACE(at.count());
        EXPECT_EQ(frames.show(newerWaiting, start + at), shown);
    }
    EXPECT_EQ(frames.skipped(), 7u);
}

}  // namespace
}  // namespace zelvo
