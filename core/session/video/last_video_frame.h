#pragma once

#include <mutex>

#include "core/platform/ffmpeg_handles.h"

namespace zelvo {

// The session's most recent decoded frame, kept for screenshots. The decoding
// thread replaces it; a screenshot thread takes its own reference. The lock is
// held only to take or drop references, never while converting pixels.
class LastVideoFrame {
  public:
    // Replaces the kept frame with a new reference to frame (no pixel copy).
    void keep(const AVFrame& frame);
    // A new reference to the kept frame, or null when there is none.
    FramePtr take() const;
    // Drops the kept frame (end of a connection attempt).
    void clear();

  private:
    mutable std::mutex lock_;
    FramePtr frame_;
};

}  // namespace zelvo
