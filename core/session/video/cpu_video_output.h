#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/platform/ffmpeg_handles.h"
#include "core/session/video/frame_sink.h"
#include "core/session/video/picture_scaler.h"
#include "core/session/video/video_area.h"

namespace zelvo {

namespace platform {
class WindowPicture;
}

// Shows decoded frames in the phone window's video child without OpenGL:
// each frame is scaled and converted on the CPU straight to the area's size
// (PictureScaler: the same letterbox and colours as the OpenGL output) and
// put into the window by the display (platform::WindowPicture: the X
// server, or the Wayland compositor from a shared buffer).
//
// Where OpenGL itself runs on the CPU (no GPU) this costs less than
// uploading the full-size planes and sampling them; WindowFrameSink picks
// it there. Lives on the session thread like VideoOutput.
class CpuVideoOutput {
  public:
    // area must outlive the output.
    explicit CpuVideoOutput(const VideoArea& area);
    ~CpuVideoOutput();
    CpuVideoOutput(const CpuVideoOutput&) = delete;
    CpuVideoOutput& operator=(const CpuVideoOutput&) = delete;

    // Session thread. Shows frames in picture; fails with noWindowImage
    // when there is none (the window cannot take CPU pictures).
    Result<void, SessionFailure> create(std::unique_ptr<platform::WindowPicture> picture);

    // As VideoOutput::present() and redraw().
    bool present(const AVFrame& frame);
    bool redraw();
    void release();

    // The display went away: nothing more can be shown.
    bool lost() const { return lost_.load(); }
    uint64_t presentedFrames() const { return presented_.load(); }
    PresentTimings lastTimings() const { return timings_; }

  private:
    bool show(const AVFrame& frame);
    bool put();

    const VideoArea& area_;
    std::unique_ptr<platform::WindowPicture> picture_;
    PictureScaler scaler_;
    FramePtr lastFrame_;           // a reference to the last frame shown, for redraw()
    bool pictureCurrent_ = false;  // the picture holds lastFrame_ at the area's size
    std::atomic<bool> lost_{false};
    std::atomic<uint64_t> presented_{0};
    PresentTimings timings_;
};

}  // namespace zelvo
