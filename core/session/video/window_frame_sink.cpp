#include "core/session/video/window_frame_sink.h"

#include <QWindow>
#include <cstdlib>
#include <string_view>

namespace zelvo {

OutputPath outputPathFromEnvironment() {
    const char* value = std::getenv("ZELVO_VIDEO_OUTPUT");
    const std::string_view wanted = value ? value : "";
    if (wanted == "opengl")
        return OutputPath::OpenGl;
    if (wanted == "cpu")
        return OutputPath::Cpu;
    return OutputPath::Auto;
}

WindowFrameSink::WindowFrameSink(QWindow* window, const VideoArea& area, OutputPath path)
    : window_(window), area_(area), wanted_(path), gl_(area), cpu_(area) {
}

WindowFrameSink::~WindowFrameSink() {
    gl_.release();
    cpu_.release();
}

Result<void, SessionFailure> WindowFrameSink::open() {
    gl_.release();
    cpu_.release();
    inUse_ = OutputPath::OpenGl;
    softwareOpenGl_ = false;
    Result<void, SessionFailure> opened = failure(SessionFailure::noGpuOutput);
    if (wanted_ != OutputPath::Cpu) {
        opened = gl_.create(window_);
        softwareOpenGl_ = opened && gl_.softwareRenderer();
        if (wanted_ == OutputPath::OpenGl || !softwareOpenGl_)
            return opened;
    }
    // The window must exist already: it is made on the GUI thread only.
    const auto* native = window_ ? window_->handle() : nullptr;
    if (native) {
        if (auto cpu = cpu_.create(window_->winId()); cpu) {
            gl_.release();
            inUse_ = OutputPath::Cpu;
            return cpu;
        } else if (!opened) {
            return cpu;
        }
    }
    return opened;
}

bool WindowFrameSink::present(const AVFrame& frame) {
    return inUse_ == OutputPath::Cpu ? cpu_.present(frame) : gl_.present(frame);
}

bool WindowFrameSink::lost() const {
    return inUse_ == OutputPath::Cpu ? cpu_.lost() : gl_.lost();
}

bool WindowFrameSink::waitForGpu(std::chrono::nanoseconds timeout) {
    // The CPU path's picture is drawn once present() returns.
    return inUse_ == OutputPath::Cpu || gl_.waitForGpu(timeout);
}

bool WindowFrameSink::redraw() {
    return inUse_ == OutputPath::Cpu ? cpu_.redraw() : gl_.redraw();
}

PresentTimings WindowFrameSink::lastTimings() const {
    return inUse_ == OutputPath::Cpu ? cpu_.lastTimings() : gl_.lastTimings();
}

}  // namespace zelvo
