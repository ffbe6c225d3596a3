#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace zelvo {

// The size in pixels of the window area the video is drawn into. The GUI
// thread publishes it whenever the video child is resized; the session thread
// reads it for every frame. Both numbers travel in one atomic word, so a
// reader never sees a new width with an old height.
class VideoArea {
  public:
    // Any thread. Negative sizes are taken as 0.
    void setAreaSize(int width, int height) {
        const auto w = static_cast<uint32_t>(width < 0 ? 0 : width);
        const auto h = static_cast<uint32_t>(height < 0 ? 0 : height);
        packed_.store(uint64_t{w} << 32 | h, std::memory_order_relaxed);
    }

    // Any thread: {width, height}.
    std::pair<int, int> size() const {
        const uint64_t packed = packed_.load(std::memory_order_relaxed);
        return {static_cast<int>(packed >> 32), static_cast<int>(packed & 0xFFFFFFFF)};
    }

  private:
    std::atomic<uint64_t> packed_{0};
};

}  // namespace zelvo
