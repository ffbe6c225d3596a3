#include "core/session/video/cpu_video_output.h"

#include <chrono>

#include "core/platform/display_loss.h"
#include "core/platform/window_picture.h"

namespace zelvo {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

CpuVideoOutput::CpuVideoOutput(const VideoArea& area) : area_(area) {
}

CpuVideoOutput::~CpuVideoOutput() {
    release();
}

Result<void, SessionFailure> CpuVideoOutput::create(
    std::unique_ptr<platform::WindowPicture> picture) {
    release();
    lost_ = false;
    presented_ = 0;
    picture_ = std::move(picture);
    if (!picture_)
        return failure(SessionFailure::noWindowImage);
    return {};
}

void CpuVideoOutput::release() {
    pictureCurrent_ = false;
    lastFrame_.reset();
    picture_.reset();
}

bool CpuVideoOutput::present(const AVFrame& frame) {
    if (!picture_ || lost_)
        return false;
    if (!lastFrame_)
        lastFrame_.reset(av_frame_alloc());
    if (!lastFrame_)
        return false;
    av_frame_unref(lastFrame_.get());
    if (av_frame_ref(lastFrame_.get(), &frame) < 0)
        return false;
    return show(frame);
}

bool CpuVideoOutput::redraw() {
    if (!picture_ || lost_ || !lastFrame_ || !lastFrame_->buf[0])
        return false;
    const auto [areaWidth, areaHeight] = area_.size();
    // The same area: the picture already holds the frame.
    if (pictureCurrent_ && areaWidth == picture_->width() && areaHeight == picture_->height()) {
        timings_.upload = {};
        return put();
    }
    return show(*lastFrame_);
}

bool CpuVideoOutput::show(const AVFrame& frame) {
    const auto [areaWidth, areaHeight] = area_.size();
    if (areaWidth <= 0 || areaHeight <= 0)
        return true;
    const auto start = Clock::now();
    pictureCurrent_ = false;
    if (!picture_->resize(areaWidth, areaHeight) ||
        !scaler_.scale(frame, picture_->pixels(), picture_->stride(), areaWidth, areaHeight))
        return false;
    pictureCurrent_ = true;
    timings_.upload = Clock::now() - start;
    return put();
}

// Puts the picture into the window; timings_.swap is how long that took.
bool CpuVideoOutput::put() {
    const auto start = Clock::now();
    const bool shown = picture_->show();
    timings_.draw = {};
    timings_.swap = Clock::now() - start;
    if (!shown) {
        if (platform::displayLost() || picture_->surfaceGone())
            lost_ = true;
        return false;
    }
    ++presented_;
    return true;
}

}  // namespace zelvo
