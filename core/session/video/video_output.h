#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "core/session/video/frame_sink.h"
#include "core/session/video/video_area.h"

extern "C" {
struct AVFrame;
}

class QOpenGLContext;
class QWindow;

namespace zelvo {

// Shows decoded frames in the phone window's video child with OpenGL.
//
// The output lives on the session thread: create(), present(), release() and
// the fence calls run there, and the context stays current on that thread
// between frames. The GUI thread owns the window (it must outlive the output)
// and only publishes the area size through the VideoArea.
//
// Each frame's YUV planes are uploaded straight from the decoder's buffers,
// converted from BT.709 studio range to full-range RGB by a shader and drawn
// into the letterbox rectangle; the bars are cleared black. Buffers are
// swapped with swap interval 0, so a frame is shown as soon as it is decoded.
class VideoOutput {
  public:
    // area must outlive the output.
    explicit VideoOutput(const VideoArea& area);
    // Releases; call on the session thread.
    ~VideoOutput();
    VideoOutput(const VideoOutput&) = delete;
    VideoOutput& operator=(const VideoOutput&) = delete;

    // GUI thread, before the window is first shown: makes it an OpenGL
    // surface whose swaps do not wait for the vertical blank.
    static void prepareWindow(QWindow& window);

    // Session thread. Creates the context and makes it current on window.
    // Fails with noGpuOutput (no context), noWindowImage (cannot draw into
    // the window) or noGpuVideo (too old OpenGL, shaders refused).
    Result<void, SessionFailure> create(QWindow* window);

    // Session thread. Draws one frame (planar YUV 4:2:0 or NV12) and swaps.
    // True when it was shown, and also when the area is empty (a minimised
    // window draws nothing). False for a frame that could not be shown; when
    // the context was lost the lost flag is set as well.
    bool present(const AVFrame& frame);

    // Session thread. Draws the last frame's planes again at the area's
    // current size and swaps (a resize with no new frame). False when no
    // frame was uploaded yet, or as present().
    bool redraw();

    // Session thread, after create(): the OpenGL in use draws on the CPU
    // (Mesa's llvmpipe, softpipe or swrast: no GPU, or a virtual machine).
    bool softwareRenderer() const { return softwareRenderer_; }

    // The stages of the last present() or redraw().
    PresentTimings lastTimings() const { return timings_; }

    // Session thread. Drops every GL object and the context. Harmless twice.
    void release();

    // Any thread: the context was lost; the output must be rebuilt.
    bool lost() const { return lost_.load(); }

    // Frames drawn and swapped since create() (empty-area frames excluded).
    uint64_t presentedFrames() const { return presented_.load(); }

    // Session thread. A fence follows each frame's draw. These report the
    // number of the last presented frame whose GPU work is known to be done:
    // finishedFrames() looks without waiting, waitForGpu() waits at most
    // timeout for the last presented frame and returns whether it is done.
    uint64_t finishedFrames();
    bool waitForGpu(std::chrono::nanoseconds timeout);

  private:
    struct Gl;

    bool makeCurrent();
    bool checkLost();
    // With the context current in the shown window: upload, draw and swap.
    template <typename Upload>
    bool drawIntoWindow(bool ready, Upload upload);
    bool drawAndSwap(int areaWidth, int areaHeight);

    const VideoArea& area_;
    QWindow* window_ = nullptr;
    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<Gl> gl_;
    std::atomic<bool> lost_{false};
    std::atomic<uint64_t> presented_{0};
    uint64_t fencedFrame_ = 0;
    uint64_t finished_ = 0;
    bool softwareRenderer_ = false;
    PresentTimings timings_;
};

}  // namespace zelvo
