#include "core/session/video/last_video_frame.h"

namespace zelvo {

void LastVideoFrame::keep(const AVFrame& frame) {
    std::lock_guard guard(lock_);
    if (!frame_)
        frame_.reset(av_frame_alloc());
    if (!frame_)
        return;
    av_frame_unref(frame_.get());
    if (av_frame_ref(frame_.get(), &frame) < 0)
        av_frame_unref(frame_.get());
}

FramePtr LastVideoFrame::take() const {
    std::lock_guard guard(lock_);
    if (!frame_ || !frame_->buf[0])
        return nullptr;
    return FramePtr(av_frame_clone(frame_.get()));
}

void LastVideoFrame::clear() {
    std::lock_guard guard(lock_);
    frame_.reset();
}

}  // namespace zelvo
