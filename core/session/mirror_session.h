#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "core/platform/worker.h"
#include "core/session/connection_attempt.h"
#include "core/session/control_channel.h"
#include "core/session/open_timeline.h"
#include "core/session/recording/screen_recorder.h"
#include "core/session/screenshot/screenshooter.h"
#include "core/session/session_options.h"
#include "core/session/session_report.h"
#include "core/session/session_window.h"
#include "core/session/tweaks/phone_rotation.h"
#include "core/session/tweaks/stay_awake.h"
#include "core/session/tweaks/touches_toggle.h"
#include "core/session/video/last_video_frame.h"

namespace zelvo {

class FrameSink;

// One open mirror: its window, and a session thread that connects to the
// phone in a loop of connection attempts, reports its states, reconnects
// 800 ms after every loss for as long as the phone is present, falls back
// from H.265 to H.264, and ends when asked to stop.
//
// Reports, in order for a phone that connects, drops and is closed:
// Connecting, Connected, Reconnecting (why), Reconnecting, ..., Closed.
// Steered from other threads only through the setters and requestStop();
// everything else the session thread does on its own.
class MirrorSession final : public PhoneWindowHost, private AttemptSession, private RecordingHost {
  public:
    // GUI thread: creates the window, then starts the session thread.
    MirrorSession(std::string serial, std::string title, SessionOptions options,
                  SessionReportCallback report, const SessionWindowFactory& makeWindow);
    // GUI thread: stops, joins every thread, then destroys the window.
    ~MirrorSession() override;
    MirrorSession(const MirrorSession&) = delete;
    MirrorSession& operator=(const MirrorSession&) = delete;

    const std::string& serial() const { return serial_; }

    // Whether the device list holds the phone in state "device". A phone that
    // goes away ends the running attempt at once.
    void setPresent(bool present);
    // Shows a notice in the window (any thread).
    void showNotice(std::string text);
    // Options the UI changes while the mirror runs (any thread). Turning
    // screenOff on or off switches the phone's screen at once; alwaysOnTop
    // goes to the window.
    void setLiveOptions(const LiveOptions& options);
    // The five shortcut codes in effect (record, screenshot, home, back, full screen).
    void setShortcuts(const ShortcutCodes& codes);
    // Where recordings go (any thread); read when a recording starts.
    void setRecordingSettings(RecordingSettings settings);
    // "grabar": starts a recording (when connected and not recording) or
    // stops the running one. Any thread.
    void record(bool on);
    // GUI thread: the window comes forward; or closes, which ends the session.
    void bringForward();
    void close();
    // Any thread: asks the session to stop and finishes a running recording
    // (its file complete and reported) without waiting for the session
    // thread, which may be unable to end (parked on a display that went
    // away).
    void stopAndFinishRecording();

    // Any thread: another phone-side server file was installed; a session
    // waiting for one tries again.
    void serverFileInstalled();
    // Any thread: the file chosen in this window was refused; it says why.
    void serverFileRefused(std::string why);

    // Any thread: saves the picture on screen as a PNG file and puts it on
    // the clipboard; a request while one runs is dropped.
    void takeScreenshot();

    // Whether the session currently asks for H.265 (cleared by the fallback).
    bool usesH265() const { return h265_.load(); }

    // When each step of the latest connection attempt ended (any thread).
    const OpenTimeline& openTimeline() const { return openTimeline_; }

    // PhoneWindowHost
    std::string title() const override { return title_; }
    int fpsOption() const override { return options_.fps; }
    bool topmostAtStart() const override { return options_.live.alwaysOnTop; }
    bool controlEnabled() const override { return controlEnabled_.load(); }
    ShortcutCodes shortcuts() const override;
    bool clipboardSyncEnabled() const override { return clipboardSync_.load(); }
    ControlChannel& control() override { return control_; }
    void clipboardCopied(ClipboardOrigin origin, std::string text) override {
        report(ClipboardReport{origin, std::move(text)});
    }
    PictureSize shownFrameSize() const override;
    void requestStop() override;  // any thread; harmless twice
    void runToolbarAction(ToolbarAction action) override;
    bool acceptsFiles() const override;
    void filesChosen(std::vector<std::string> paths) override;
    void serverFileChosen(std::string path) override;

  private:
    // AttemptSession, session thread.
    bool publishVideoSocket(int fd) override;
    bool withdrawVideoSocket(int fd) override;
    bool screenOffWanted() const override { return screenOff_.load(); }
    void pictureSizeChanged(PictureSize size) override;
    void firstFrameShown(const std::string& deviceName) override;
    void frameRateMeasured(double framesPerSecond, double latencyMs) override;
    void preparePhoneSettings() override;
    void restorePhoneSettings() override;
    void phoneClipboardChanged(std::string text) override;

    PhoneCommand phoneCommand() const;
    void screenshotDone(std::string path, QImage picture);
    void touchesChanged(bool shown);

    // RecordingHost
    const std::string& recordingSerial() const override { return serial_; }
    bool videoFlowing() const override;
    bool phonePresent() const override;
    bool stopping() const override { return worker_.stopRequested(); }
    bool audioWanted() const override { return audio_.load(); }
    bool touchesWanted() const override { return showTouches_.load(); }
    RecordingSettings recordingSettings() const override;
    void recordingChanged() override;
    void reportRecording(RecordingReport report) override { this->report(std::move(report)); }

    void run(const platform::StopToken& stop);
    bool waitForPhone(const platform::StopToken& stop);
    void waitForServerFile(const platform::StopToken& stop, const std::string& why);
    Result<void, SessionFailure> prepareSink();
    void report(SessionReport report);

    const std::string serial_;
    const std::string title_;
    const SessionOptions options_;
    const SessionReportCallback report_;

    std::atomic<bool> h265_;
    std::atomic<bool> controlEnabled_;
    std::atomic<bool> screenOff_;
    std::atomic<bool> clipboardSync_;
    std::atomic<bool> showTouches_;
    std::atomic<bool> audio_;
    std::atomic<bool> alwaysOnTop_;
    std::array<std::atomic<uint32_t>, 5> shortcuts_;

    mutable std::mutex lock_;  // present_, videoSocket_, recordingSettings_, serverFilesInstalled_
    std::condition_variable_any wake_;
    bool present_ = true;
    uint64_t serverFilesInstalled_ = 0;
    int videoSocket_ = -1;
    RecordingSettings recordingSettings_;

    std::atomic<bool> frameShown_{false};
    OpenTimeline openTimeline_;
    std::atomic<uint64_t> shownSize_{0};  // width << 32 | height of the frame shown

    ControlChannel control_;
    LastVideoFrame lastFrame_;
    std::unique_ptr<SessionWindow> window_;
    std::unique_ptr<FrameSink> sink_;  // session thread only
    // Each runs its work on a thread of its own; stopped before the window goes.
    PhoneRotation rotation_;
    StayAwake stayAwake_;  // session thread only
    TouchesToggle touches_;
    Screenshooter screenshots_;
    platform::Worker worker_;
    // Last: its thread uses the members above until it is joined.
    ScreenRecorder recorder_{*this};
};

}  // namespace zelvo
