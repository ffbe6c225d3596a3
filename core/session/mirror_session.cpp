#include "core/session/mirror_session.h"

#include <chrono>
#include <cmath>

#include "core/adb/adb_runner.h"
#include "core/platform/socket.h"
#include "core/session/phone_server_file.h"
#include "core/session/screenshot/screenshot_file.h"
#include "core/session/session_log.h"
#include "core/session/video/ffmpeg_log.h"
#include "core/session/video/frame_sink.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

constexpr auto kPauseBetweenAttempts = 800ms;
constexpr std::string_view kH265Fallback = "Este equipo no admite H.265: se usa H.264.";
// Attempts in a row whose server ended on its own with an error line (the
// phone cannot run that file: not a server, another version) before the
// session stops trying and says so. The H.265 fallback's attempt counts too.
constexpr int kServerRefusalsBeforeGivingUp = 3;

}  // namespace

MirrorSession::MirrorSession(std::string serial, std::string title, SessionOptions options,
                             SessionReportCallback report, const SessionWindowFactory& makeWindow)
    : serial_(std::move(serial)),
      title_(std::move(title)),
      options_(options),
      report_(std::move(report)),
      h265_(options.h265),
      controlEnabled_(options.live.control),
      screenOff_(options.live.screenOff),
      clipboardSync_(options.live.clipboardSync),
      showTouches_(options.live.showTouches),
      audio_(options.live.audio),
      alwaysOnTop_(options.live.alwaysOnTop),
      rotation_(serial_, {.adb = phoneCommand(),
                          .shownFrameSize = [this] { return shownFrameSize(); },
                          .rotateDevice = [this] { control_.sendRotateDevice(); },
                          .notice = [this](std::string text) { showNotice(std::move(text)); }}),
      stayAwake_(phoneCommand()),
      touches_(phoneCommand(), [this](bool shown) { touchesChanged(shown); }),
      screenshots_(lastFrame_, picturesFolder, [this](std::string path, QImage picture) {
          screenshotDone(std::move(path), std::move(picture));
      }) {
    ZELVO_ASSERT_GUI_THREAD(lcSession);
    routeFfmpegLogToSession();
    for (std::size_t i = 0; i < shortcuts_.size(); ++i)
        shortcuts_[i] = kDefaultShortcuts[i];
    window_ = makeWindow(*this);
    if (window_)
        window_->show();
    worker_.start("zelvo-session", [this](const platform::StopToken& stop) { run(stop); });
}

MirrorSession::~MirrorSession() {
    ZELVO_ASSERT_GUI_THREAD(lcSession);
    stopAndFinishRecording();
    worker_.stop();
    rotation_.stop();
    screenshots_.stop();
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

void MirrorSession::stopAndFinishRecording() {
    // Once stopping, no new recording starts.
    requestStop();
    recorder_.stopAndWait();
}

void MirrorSession::requestStop() {
    // Wakes the session's waits and shuts the attempt's sockets down.
    worker_.requestStop();
}

void MirrorSession::showNotice(std::string text) {
    if (window_)
        window_->showNotice(std::move(text));
}

void MirrorSession::bringForward() {
    if (window_)
        window_->bringForward();
}

void MirrorSession::close() {
    if (window_)
        window_->closeByOwner();
    requestStop();  // also for a session without a window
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
    if (window_)
        window_->shortcutsChanged(codes);
}

void MirrorSession::setLiveOptions(const LiveOptions& options) {
    controlEnabled_ = options.control;
    clipboardSync_ = options.clipboardSync;
    // The recorder and the touches toggle read it; during a recording the
    // phone shows the change at once, as with the toolbar's button.
    if (showTouches_.load() != options.showTouches && recorder_.phase() != RecordingPhase::Idle)
        static_cast<void>(touches_.toggle(showTouches_));
    else
        showTouches_ = options.showTouches;
    audio_ = options.audio;  // read when a recording starts
    if (screenOff_.exchange(options.screenOff) != options.screenOff)
        control_.sendSetDisplayPower(!options.screenOff);
    if (alwaysOnTop_.exchange(options.alwaysOnTop) != options.alwaysOnTop && window_)
        window_->topmostChanged(options.alwaysOnTop);
}

PictureSize MirrorSession::shownFrameSize() const {
    const uint64_t packed = shownSize_.load();
    return {static_cast<int>(packed >> 32), static_cast<int>(packed & 0xFFFFFFFF)};
}

bool MirrorSession::acceptsFiles() const {
    std::lock_guard lock(lock_);
    return present_ && control_.running();
}

// The UI copies them; an empty pick sends nothing.
void MirrorSession::filesChosen(std::vector<std::string> paths) {
    if (!paths.empty())
        report(DroppedFilesReport{std::move(paths)});
}

void MirrorSession::runToolbarAction(ToolbarAction action) {
    switch (action) {
        case ToolbarAction::OpenSettings:
            return report(SettingsRequest{});
        case ToolbarAction::RecordStart:
        case ToolbarAction::RecordStop:
            // One toggle for both: a second quick press stops the recording
            // the first one started, whatever the window showed meanwhile.
            return recorder_.toggle();
        case ToolbarAction::RecordPause:
            return recorder_.togglePause();
        case ToolbarAction::Rotate:
            static_cast<void>(rotation_.turn());
            return;
        case ToolbarAction::Screenshot:
            return takeScreenshot();
        case ToolbarAction::ToggleTouches:
            static_cast<void>(touches_.toggle(showTouches_));
            return;
        case ToolbarAction::SendFiles:
            if (window_)
                window_->pickFilesToSend();
            return;
        default:
            return;
    }
}

void MirrorSession::setRecordingSettings(RecordingSettings settings) {
    std::lock_guard lock(lock_);
    recordingSettings_ = std::move(settings);
}

RecordingSettings MirrorSession::recordingSettings() const {
    std::lock_guard lock(lock_);
    return recordingSettings_;
}

void MirrorSession::record(bool on) {
    if (on)
        recorder_.start();
    else
        recorder_.stop();
}

bool MirrorSession::videoFlowing() const {
    std::lock_guard lock(lock_);
    return present_ && videoSocket_ >= 0;
}

bool MirrorSession::phonePresent() const {
    std::lock_guard lock(lock_);
    return present_;
}

void MirrorSession::recordingChanged() {
    if (window_)
        window_->recordingChanged(
            {recorder_.phase(), recorder_.recordedSeconds(), showTouches_.load()});
}

void MirrorSession::takeScreenshot() {
    static_cast<void>(screenshots_.take());
}

// Screenshot thread: the window shows the outcome and puts the picture on
// the clipboard; the UI hears of a saved file.
void MirrorSession::screenshotDone(std::string path, QImage picture) {
    const bool saved = !path.empty();
    if (window_)
        window_->screenshotTaken({saved, std::move(picture)});
    if (saved)
        report(ScreenshotReport{std::move(path)});
}

void MirrorSession::phoneClipboardChanged(std::string text) {
    if (window_)
        window_->phoneClipboardChanged(std::move(text));
}

void MirrorSession::touchesChanged(bool shown) {
    if (window_)
        window_->touchesChanged(shown);
    report(TouchesReport{shown});
}

PhoneCommand MirrorSession::phoneCommand() const {
    return [serial = serial_](std::string_view line) {
        return runAdb(serial, {"shell", std::string(line)}).valueOr("");
    };
}

void MirrorSession::preparePhoneSettings() {
    stayAwake_.prepare(options_.stayAwake);
    rotation_.restore();
}

void MirrorSession::restorePhoneSettings() {
    stayAwake_.restore();
    rotation_.restore();
}

void MirrorSession::report(SessionReport report) {
    if (report_)
        report_(serial_, std::move(report));
}

bool MirrorSession::publishVideoSocket(int fd) {
    std::lock_guard lock(lock_);
    if (!present_)
        return false;
    videoSocket_ = fd;
    return true;
}

bool MirrorSession::withdrawVideoSocket(int fd) {
    std::lock_guard lock(lock_);
    if (videoSocket_ == fd)
        videoSocket_ = -1;
    return present_;
}

void MirrorSession::pictureSizeChanged(PictureSize size) {
    shownSize_ =
        uint64_t{static_cast<uint32_t>(size.width)} << 32 | static_cast<uint32_t>(size.height);
    if (window_ && size.width > 0)
        window_->pictureSizeChanged(size);
}

void MirrorSession::firstFrameShown(const std::string& deviceName) {
    frameShown_ = true;
    report(SessionStateReport{SessionState::connected, deviceName});
}

void MirrorSession::frameRateMeasured(double framesPerSecond, double latencyMs) {
    const int shownLatency = latencyMs > 0 ? static_cast<int>(std::lround(latencyMs)) : 0;
    if (window_)
        window_->statsChanged({static_cast<int>(std::lround(framesPerSecond)), true, shownLatency});
    report(FrameRateReport{framesPerSecond});
    if (latencyMs > 0)
        report(LatencyReport{latencyMs});
}

// Session thread: connect, report, retry every 800 ms, until stopped. Without
// a usable server file, or once the phone has refused the server several
// times, it says so and waits for another server file instead.
void MirrorSession::run(const platform::StopToken& stop) {
    bool attempted = false;
    std::string lastFailure;
    int refusals = 0;
    while (waitForPhone(stop)) {
        const server::ServerFile serverFile = server::findServerFile();
        if (!serverFile.usable()) {
            qCInfo(lcSession, "no usable phone server file: %s", serverFile.path.c_str());
            waitForServerFile(stop, std::string(server::describe(*serverFile.problem)));
            continue;
        }
        if (const auto ready = prepareSink(); !ready) {
            report(SessionStateReport{SessionState::failed, std::string(describe(ready.error()))});
        } else {
            report(SessionStateReport{
                attempted ? SessionState::reconnecting : SessionState::connecting, lastFailure});
            attempted = true;
            frameShown_ = false;
            const bool askedH265 = h265_;
            recorder_.setVideoHevc(askedH265);
            openTimeline_.startAttempt();
            std::string refusal;
            {
                ConnectionAttempt attempt({serial_, options_, askedH265, stop, control_, lastFrame_,
                                           *sink_, *this, &recorder_, &openTimeline_,
                                           serverFile.path});
                const AttemptFailure failure = attempt.run();
                lastFailure = std::string(describe(failure));
                if (failure == AttemptFailure(SessionFailure::serverEnded))
                    refusal = attempt.serverErrorLine();
                // A recording never outlives the video it writes: its last
                // file is finished before the attempt lets go of the phone.
                recorder_.stopAndWait();
            }
            bool present;
            {
                std::lock_guard lock(lock_);
                present = present_;
            }
            if (askedH265 && !frameShown_ && present && !stop.stopRequested() && !sink_->lost()) {
                h265_ = false;
                showNotice(std::string(kH265Fallback));
            }
            refusals = refusal.empty() ? 0 : refusals + 1;
            if (refusals >= kServerRefusalsBeforeGivingUp && !stop.stopRequested()) {
                qCInfo(lcSession, "the phone refused the server: %s", refusal.c_str());
                refusals = 0;
                if (window_)
                    window_->statsChanged({});
                waitForServerFile(stop, lastFailure + "\n" + refusal);
                continue;
            }
            if (!stop.stopRequested()) {
                if (window_)
                    window_->statsChanged({});
                report(SessionStateReport{SessionState::reconnecting, lastFailure});
            }
        }
        stop.sleepFor(kPauseBetweenAttempts);
    }
    sink_.reset();
    if (window_)
        window_->sessionEnded();
    report(SessionStateReport{SessionState::closed, {}});
}

// Says why no server can be run and waits, without polling, until another
// server file is installed or the session stops.
void MirrorSession::waitForServerFile(const platform::StopToken& stop, const std::string& why) {
    report(SessionStateReport{SessionState::serverUnusable, why});
    if (window_)
        window_->showServerProblem(why);
    {
        std::unique_lock lock(lock_);
        const uint64_t seen = serverFilesInstalled_;
        stop.wait(wake_, lock, [&] { return serverFilesInstalled_ != seen; });
    }
    if (window_ && !stop.stopRequested())
        window_->showServerProblem({});
}

void MirrorSession::serverFileInstalled() {
    {
        std::lock_guard lock(lock_);
        ++serverFilesInstalled_;
    }
    wake_.notify_all();
}

void MirrorSession::serverFileRefused(std::string why) {
    if (window_)
        window_->showServerProblem(std::move(why));
}

void MirrorSession::serverFileChosen(std::string path) {
    report(ServerFileChoice{std::move(path)});
}

// Waits without polling while the phone is absent. False when stopping.
bool MirrorSession::waitForPhone(const platform::StopToken& stop) {
    std::unique_lock lock(lock_);
    return stop.wait(wake_, lock, [this] { return present_; });
}

// A missing or lost sink is (re)made before connecting. A failure leaves it
// missing, so the next pass tries again.
Result<void, SessionFailure> MirrorSession::prepareSink() {
    if (sink_ && !sink_->lost())
        return {};
    sink_.reset();
    if (window_)
        sink_ = window_->createFrameSink();
    if (!sink_)
        return failure(SessionFailure::noWindow);
    auto opened = sink_->open();
    if (!opened)
        sink_.reset();
    else
        openTimeline_.mark(OpenStep::outputReady);
    return opened;
}

}  // namespace zelvo
