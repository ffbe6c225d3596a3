#pragma once

#include <chrono>

namespace zelvo {

// Whether a decoded frame is worth showing. Not while a newer picture already
// waits in the socket: after a stall, a burst of packets shows only its last
// frame instead of each stale one in turn. But never so long that the
// picture freezes when decoding stays behind the phone for good (a machine
// that cannot keep up): once kLongestSkip has passed since the last frame
// shown, the next decoded frame is shown whatever waits.
class StaleFrames {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kLongestSkip = std::chrono::milliseconds(100);

    // newerWaiting: a whole media packet waits behind this frame. Counts
    // the frame as shown when the answer is true.
    bool show(bool newerWaiting, Clock::time_point now = Clock::now()) {
        if (newerWaiting && now - lastShown_ < kLongestSkip) {
            ++skipped_;
            return false;
        }
        lastShown_ = now;
        return true;
    }

    // Frames not shown so far.
    unsigned long skipped() const { return skipped_; }

  private:
    Clock::time_point lastShown_{};
    unsigned long skipped_ = 0;
};

}  // namespace zelvo
