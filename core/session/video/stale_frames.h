#pragma once

#include <chrono>

namespace zelvo {

// Whether a decoded frame is worth showing. Not while a newer picture already
// waits in the socket: after a stall, a burst of packets shows only its last
// frame instead of each stale one in turn. But never so long that the
// picture freezes when decoding stays behind the phone for good (a machine
// that cannot keep up): once frames have been skipped for kLongestSkip in a
// row, the next decoded frame is shown whatever waits. The run of skips is
// what counts, not the time since the last frame shown: a burst that follows
// a quiet phone (nothing changed on its screen) is still shown by its last
// frame only.
class StaleFrames {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kLongestSkip = std::chrono::milliseconds(100);

    // newerWaiting: a whole media packet waits behind this frame. Counts
    // the frame as shown when the answer is true.
    bool show(bool newerWaiting, Clock::time_point now = Clock::now()) {
        if (newerWaiting) {
            if (!skipping_) {
                skipping_ = true;
                skippingSince_ = now;
            }
            if (now - skippingSince_ < kLongestSkip) {
                ++skipped_;
                return false;
            }
        }
        skipping_ = false;
        return true;
    }

    // Frames not shown so far.
    unsigned long skipped() const { return skipped_; }

  private:
    bool skipping_ = false;
    Clock::time_point skippingSince_{};
    unsigned long skipped_ = 0;
};

}  // namespace zelvo
