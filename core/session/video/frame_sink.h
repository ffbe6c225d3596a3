#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "core/platform/wake_event.h"
#include "core/session/session_failure.h"
#include "engine/result.h"

extern "C" {
struct AVFrame;
}

namespace zelvo {

// How long the last present() or redraw() spent in each of its stages, on
// the steady clock. Taken always (a few clock reads per frame); the
// benchmarks read them.
struct PresentTimings {
    std::chrono::nanoseconds upload{};  // planes to the GPU, or the CPU's scale and convert
    std::chrono::nanoseconds draw{};    // drawing the area
    std::chrono::nanoseconds swap{};    // handing the picture to the window system
};

// Where a session's decoded frames go: the phone window's OpenGL output, or
// nothing at all (NullFrameSink) for sessions without a display.
//
// A sink is made for a connection attempt and lives on the session thread:
// open(), present() and the destructor run there; lost() may be asked from
// any thread.
class FrameSink {
  public:
    virtual ~FrameSink() = default;

    // Gets ready to show frames, or says why video cannot be shown.
    virtual Result<void, SessionFailure> open() = 0;
    // Shows one decoded frame. False for a frame that could not be shown.
    virtual bool present(const AVFrame& frame) = 0;
    // The sink broke (a lost GPU context) and must be made anew.
    virtual bool lost() const = 0;
    // Waits at most timeout for the GPU to finish the last frame shown.
    // True once it has (a sink without a GPU is always done).
    virtual bool waitForGpu(std::chrono::nanoseconds) { return true; }
    // Shows the last frame shown again, at the area's current size (after a
    // resize, with no new frame). False when there is none to show.
    virtual bool redraw() { return false; }
    // The stages of the last present() or redraw().
    virtual PresentTimings lastTimings() const { return {}; }
    // Raised when the last frame should be drawn again (the area was
    // resized); null for a sink that never asks.
    virtual const platform::WakeEvent* redrawRequests() const { return nullptr; }
};

// Takes every frame and shows none; counts them.
class NullFrameSink final : public FrameSink {
  public:
    Result<void, SessionFailure> open() override { return {}; }
    bool present(const AVFrame&) override {
        ++presented_;
        return true;
    }
    bool lost() const override { return false; }

    uint64_t presentedFrames() const { return presented_.load(); }

  private:
    std::atomic<uint64_t> presented_{0};
};

}  // namespace zelvo
