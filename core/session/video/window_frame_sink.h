#pragma once

#include <optional>

#include "core/session/video/cpu_video_output.h"
#include "core/session/video/frame_sink.h"
#include "core/session/video/video_output.h"

class QWindow;

namespace zelvo {

// How frames reach the video child.
enum class OutputPath {
    Auto,    // the CPU path where OpenGL runs on the CPU, OpenGL elsewhere
    OpenGl,  // always OpenGL (VideoOutput)
    Cpu,     // always the CPU path (CpuVideoOutput)
};

// The path ZELVO_VIDEO_OUTPUT asks for: "opengl", "cpu", or Auto for
// anything else (unset included). For tests and benchmarks.
OutputPath outputPathFromEnvironment();

// The phone window's video child as a session's frame sink. open() picks
// the path: on a software OpenGL renderer (measured: scaling on the CPU and
// putting the picture into the window costs less than uploading full-size
// planes for OpenGL to sample on the CPU) the CPU path, else OpenGL. Made
// on any thread; used and destroyed on the session thread.
class WindowFrameSink final : public FrameSink {
  public:
    // window and area must outlive the sink.
    WindowFrameSink(QWindow* window, const VideoArea& area,
                    OutputPath path = outputPathFromEnvironment());
    ~WindowFrameSink() override;

    Result<void, SessionFailure> open() override;
    bool present(const AVFrame& frame) override;
    bool lost() const override;
    bool waitForGpu(std::chrono::nanoseconds timeout) override;
    bool redraw() override;
    PresentTimings lastTimings() const override;
    const platform::WakeEvent* redrawRequests() const override { return &area_.resized(); }

    // After open(): the path in use (OpenGl or Cpu).
    OutputPath path() const { return inUse_; }
    // After open(): the OpenGL found there draws on the CPU.
    bool softwareOpenGl() const { return softwareOpenGl_; }

  private:
    using Opened = Result<void, SessionFailure>;
    Opened openOpenGl();
    Opened openAutomatically();
    // Nothing when the window has no native surface yet.
    std::optional<Opened> openCpu();

    QWindow* window_;
    const VideoArea& area_;
    OutputPath wanted_;
    OutputPath inUse_ = OutputPath::OpenGl;
    bool softwareOpenGl_ = false;
    VideoOutput gl_;
    CpuVideoOutput cpu_;
};

}  // namespace zelvo
