#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>

#include "core/platform/wake_event.h"
#include "core/platform/window_picture.h"

namespace zelvo {

// The size in pixels of the window area the video is drawn into. The GUI
// thread publishes it whenever the video child is resized; the session thread
// reads it for every frame. Both numbers travel in one atomic word, so a
// reader never sees a new width with an old height. A change also raises
// resized(), which the session thread waits for beside the video socket, so
// the last frame is drawn again at the new size even when no new frame
// comes.
class VideoArea {
  public:
    // Any thread. Negative sizes are taken as 0.
    void setAreaSize(int width, int height) {
        const auto w = static_cast<uint32_t>(width < 0 ? 0 : width);
        const auto h = static_cast<uint32_t>(height < 0 ? 0 : height);
        const uint64_t packed = uint64_t{w} << 32 | h;
        if (packed_.exchange(packed, std::memory_order_relaxed) != packed)
            resized_.raise();
    }

    // Any thread: {width, height}.
    std::pair<int, int> size() const {
        const uint64_t packed = packed_.load(std::memory_order_relaxed);
        return {static_cast<int>(packed >> 32), static_cast<int>(packed & 0xFFFFFFFF)};
    }

    // Raised by every change of the size.
    const platform::WakeEvent& resized() const { return resized_; }

    // Whether the video window's Wayland surface may be drawn into: closed
    // by the GUI thread before the surface goes, passed by the CPU output.
    platform::SurfaceGate& surfaceGate() const { return surfaceGate_; }

    // Held by the GUI thread while it moves or resizes the video window, and
    // by the session thread from making its context current to the swap:
    // on Wayland a resize changes the EGL window under a swap in progress
    // (Mesa then crashes inside eglSwapBuffers).
    std::mutex& surfaceLock() const { return surfaceLock_; }

  private:
    mutable platform::SurfaceGate surfaceGate_;
    mutable std::mutex surfaceLock_;
    std::atomic<uint64_t> packed_{0};
    platform::WakeEvent resized_;
};

}  // namespace zelvo
