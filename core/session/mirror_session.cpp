#include "core/session/mirror_session.h"

#include <QCoreApplication>
#include <chrono>

#include "core/platform/socket.h"
#include "core/session/connection_attempt.h"
#include "core/session/video/video_area.h"
#include "core/session/video/video_output.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

constexpr auto kPauseBetweenAttempts = 800ms;
constexpr std::string_view kH265Fallback = "Este equipo no admite H.265: se usa H.264.";

}  // namespace

MirrorSession::MirrorSession(std::string serial, std::string title, SessionOptions options,
                             SessionEventCallback report, const SessionWindowFactory& makeWindow)
    : serial_(std::move(serial)),
      title_(std::move(title)),
      options_(options),
      report_(std::move(report)),
      h265_(options.h265),
      controlEnabled_(options.live.control),
      apagar_(options.live.apagar),
      portapapeles_(options.live.portapapeles),
      toques_(options.live.toques),
      audio_(options.live.audio),
      shortcuts_{0x152, 0x153, 0x148, 0x142, 0x7A} {
    window_ = makeWindow(*this);
    if (window_)
        window_->showWindow();
    worker_.start("zelvo-session", [this](const platform::StopToken& stop) { run(stop); });
}

MirrorSession::~MirrorSession() {
    worker_.stop();
    control_.stop();
    window_.reset();
}

void MirrorSession::setPresent(bool present) {
    {
        std::lock_guard lock(lock_);
        present_ = present;
        if (!present)
            platform::shutdownBoth(videoSocket_);
    }
    wake_.notify_all();
}

void MirrorSession::requestStop() {
    // Wakes the session's waits and shuts the attempt's sockets down.
    worker_.requestStop();
}

void MirrorSession::showNotice(std::string text) {
    {
        std::lock_guard lock(lock_);
        pendingNotice_ = std::move(text);
    }
    post(WindowMessage::Notice);
}

std::string MirrorSession::takePendingNotice() {
    std::lock_guard lock(lock_);
    return std::exchange(pendingNotice_, {});
}

ShortcutCodes MirrorSession::shortcuts() const {
    ShortcutCodes codes{};
    for (std::size_t i = 0; i < codes.size(); ++i)
        codes[i] = shortcuts_[i].load();
    return codes;
}

void MirrorSession::setShortcuts(const ShortcutCodes& codes) {
    for (std::size_t i = 0; i < codes.size(); ++i)
        shortcuts_[i] = codes[i];
}

void MirrorSession::setLiveOptions(const LiveOptions& options) {
    controlEnabled_ = options.control;
    portapapeles_ = options.portapapeles;
    toques_ = options.toques;  // the recorder and the touches toggle read it
    audio_ = options.audio;    // read when a recording starts
    if (apagar_.exchange(options.apagar) != options.apagar) {
        control_.sendSetDisplayPower(!options.apagar);
    }
}

std::pair<int, int> MirrorSession::shownFrameSize() const {
    const uint64_t packed = shownSize_.load();
    return {static_cast<int>(packed >> 32), static_cast<int>(packed & 0xFFFFFFFF)};
}

void MirrorSession::setShownFrameSize(int width, int height) {
    shownSize_ = uint64_t{static_cast<uint32_t>(width)} << 32 | static_cast<uint32_t>(height);
}

void MirrorSession::runToolbarAction(ToolbarAction action) {
    // Rotation, screenshots, sending files, recording and visible touches are
    // session operations of their own, not built yet: those buttons do nothing.
    if (action == ToolbarAction::OpenSettings)
        report("ajustes");
}

void MirrorSession::report(const std::string& kind, const std::string& detail, double value) {
    if (report_)
        report_(serial_, kind, detail, value);
}

void MirrorSession::post(WindowMessage message, int64_t wParam, int64_t lParam) {
    // The window outlives the session thread (the destructor joins first),
    // so posting from here never races its destruction.
    if (window_ && window_->messageTarget()) {
        QCoreApplication::postEvent(window_->messageTarget(),
                                    new WindowMessageEvent(message, wParam, lParam));
    }
}

bool MirrorSession::publishVideoSocket(int fd) {
    std::lock_guard lock(lock_);
    if (!present_)
        return false;
    videoSocket_ = fd;
    return true;
}

bool MirrorSession::releaseVideoSocket(platform::UniqueFd& fd) {
    std::lock_guard lock(lock_);
    if (videoSocket_ == fd.get())
        videoSocket_ = -1;
    fd.reset();
    return present_;
}

// Session thread: connect, report, retry every 800 ms, until stopped.
void MirrorSession::run(const platform::StopToken& stop) {
    bool attempted = false;
    std::string lastFailure;
    while (waitForPhone(stop)) {
        if (auto failure = prepareOutput(); !failure.empty()) {
            report("error", std::string(failure));
        } else {
            report(attempted ? "reconectando" : "conectando", lastFailure);
            attempted = true;
            frameShown_ = false;
            const bool askedH265 = h265_;
            {
                ConnectionAttempt attempt(*this, *output_, stop);
                lastFailure = attempt.run();
            }
            bool present;
            {
                std::lock_guard lock(lock_);
                present = present_;
            }
            if (askedH265 && !frameShown_ && present && !stop.stopRequested() && !output_->lost()) {
                h265_ = false;
                showNotice(std::string(kH265Fallback));
            }
            if (!stop.stopRequested()) {
                post(WindowMessage::Stats, 0, 0);
                report("reconectando", lastFailure);
            }
        }
        stop.sleepFor(kPauseBetweenAttempts);
    }
    if (output_)
        output_->release();
    output_.reset();
    post(WindowMessage::CloseWindow);
    report("cerrado");
}

// Waits without polling while the phone is absent. False when stopping.
bool MirrorSession::waitForPhone(const platform::StopToken& stop) {
    std::unique_lock lock(lock_);
    return stop.wait(wake_, lock, [this] { return present_; });
}

// A missing or lost output is (re)built before connecting. A failure leaves
// it lost, so the next pass tries again.
std::string_view MirrorSession::prepareOutput() {
    if (output_ && !output_->lost())
        return {};
    if (output_)
        output_->release();
    output_.reset();
    if (!window_ || !window_->videoWindow())
        return "No hay ventana para el video";
    output_ = std::make_unique<VideoOutput>(window_->videoArea());
    const auto failure = output_->create(window_->videoWindow());
    if (!failure.empty()) {
        output_->release();
        output_.reset();
    }
    return failure;
}

}  // namespace zelvo
