#include "core/session/video/window_frame_sink.h"

#include <QWindow>
#include <atomic>
#include <cstdlib>
#include <string_view>

namespace zelvo {
namespace {

// What the first OpenGL context of the process found: the renderer does not
// change while the program runs, so later windows on a software renderer
// take the CPU path without making a context first (about 60 ms of every
// open, and a context's memory).
enum class RendererKnown { no, software, hardware };
std::atomic<RendererKnown> knownRenderer{RendererKnown::no};

}  // namespace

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
    const bool knownSoftware =
        wanted_ == OutputPath::Auto && knownRenderer.load() == RendererKnown::software;
    if (wanted_ != OutputPath::Cpu && !knownSoftware) {
        opened = gl_.create(window_);
        softwareOpenGl_ = opened && gl_.softwareRenderer();
        if (opened)
            knownRenderer = softwareOpenGl_ ? RendererKnown::software : RendererKnown::hardware;
        if (wanted_ == OutputPath::OpenGl || !softwareOpenGl_)
            return opened;
    }
    softwareOpenGl_ = softwareOpenGl_ || knownSoftware;
    // The window must exist already: it is made on the GUI thread only.
    const auto* native = window_ ? window_->handle() : nullptr;
    if (native) {
        if (auto cpu = cpu_.create(window_->winId()); cpu) {
            gl_.release();
            inUse_ = OutputPath::Cpu;
            return cpu;
        } else if (!opened && !knownSoftware) {
            return cpu;
        }
    }
    // No CPU path here: OpenGL after all, software or not.
    return knownSoftware ? gl_.create(window_) : opened;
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
