#include "core/session/video/window_frame_sink.h"

#include <qpa/qplatformnativeinterface.h>

#include <QGuiApplication>
#include <QWindow>
#include <atomic>
#include <cstdlib>
#include <string_view>

#include "core/platform/window_picture.h"

namespace zelvo {
namespace {

// What the first OpenGL context of the process found: the renderer does not
// change while the program runs, so later windows on a software renderer
// take the CPU path without making a context first (about 60 ms of every
// open, and a context's memory).
enum class RendererKnown { no, software, hardware };
std::atomic<RendererKnown> knownRenderer{RendererKnown::no};

// The CPU path's picture in window: on Wayland the window's own surface
// (Qt's display connection and surface, from its native interface), on X11
// the window by its id. No X11 call is made on Wayland.
std::unique_ptr<platform::WindowPicture> openPicture(QWindow& window, const VideoArea& area) {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    void* display =
        native != nullptr ? native->nativeResourceForIntegration("wl_display") : nullptr;
    if (display == nullptr)
        return platform::WindowPicture::openX11(window.winId());
    platform::SurfaceGate& gate = area.surfaceGate();
    const platform::SurfaceGate::Ticket ticket = gate.ticket();
    return platform::WindowPicture::openWayland(
        display, native->nativeResourceForWindow("surface", &window), gate, ticket);
}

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
    switch (wanted_) {
        case OutputPath::OpenGl:
            return openOpenGl();
        case OutputPath::Cpu:
            return openCpu().value_or(failure(SessionFailure::noGpuOutput));
        case OutputPath::Auto:
            break;
    }
    return openAutomatically();
}

// OpenGL, learning whether its renderer draws on the CPU.
WindowFrameSink::Opened WindowFrameSink::openOpenGl() {
    Opened opened = gl_.create(window_);
    softwareOpenGl_ = opened && gl_.softwareRenderer();
    if (opened)
        knownRenderer = softwareOpenGl_ ? RendererKnown::software : RendererKnown::hardware;
    return opened;
}

std::optional<WindowFrameSink::Opened> WindowFrameSink::openCpu() {
    // The window must exist already: it is made on the GUI thread only.
    if (window_ == nullptr || window_->handle() == nullptr)
        return std::nullopt;
    Opened cpu = cpu_.create(openPicture(*window_, area_));
    if (cpu) {
        gl_.release();
        inUse_ = OutputPath::Cpu;
    }
    return cpu;
}

// OpenGL on a GPU. On a software renderer the CPU path, or OpenGL after all
// where the CPU path cannot be made.
WindowFrameSink::Opened WindowFrameSink::openAutomatically() {
    if (knownRenderer.load() != RendererKnown::software) {
        Opened opened = openOpenGl();
        if (!opened || !softwareOpenGl_)
            return opened;
        const auto cpu = openCpu();
        return cpu && *cpu ? *cpu : opened;
    }
    softwareOpenGl_ = true;
    if (const auto cpu = openCpu(); cpu && *cpu)
        return *cpu;
    return openOpenGl();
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
