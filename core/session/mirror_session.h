#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "core/platform/worker.h"
#include "core/session/control_channel.h"
#include "core/session/session_options.h"
#include "core/session/session_window.h"
#include "core/session/video/last_video_frame.h"
#include "core/window/phone_window_host.h"
#include "core/window/window_messages.h"

namespace zelvo {

class VideoOutput;

// One open mirror: its window, and a session thread that connects to the
// phone in a loop of connection attempts, reports its states, reconnects
// 800 ms after every loss for as long as the phone is present, falls back
// from H.265 to H.264, and ends when asked to stop.
//
// Reports, in order for a phone that connects, drops and is closed:
// "conectando", "conectado", "reconectando" (why), "reconectando", ...,
// "cerrado". Steered from other threads only through setPresent() and
// requestStop(); everything else the session thread does on its own.
class MirrorSession final : public PhoneWindowHost {
  public:
    // GUI thread: creates the window, then starts the session thread.
    MirrorSession(std::string serial, std::string title, SessionOptions options,
                  SessionEventCallback report, const SessionWindowFactory& makeWindow);
    // GUI thread: stops, joins every thread, then destroys the window.
    ~MirrorSession() override;
    MirrorSession(const MirrorSession&) = delete;
    MirrorSession& operator=(const MirrorSession&) = delete;

    const std::string& serial() const { return serial_; }
    SessionWindow* window() { return window_.get(); }

    // Whether the device list holds the phone in state "device". A phone that
    // goes away ends the running attempt at once.
    void setPresent(bool present);
    // Shows a notice in the window (any thread).
    void showNotice(std::string text);
    // Options the UI changes while the mirror runs (any thread). Turning
    // "apagar" on or off switches the phone's screen at once; "encima" is
    // left to whoever owns the window.
    void setLiveOptions(const LiveOptions& options);
    // The five shortcut codes in effect (record, screenshot, home, back, full screen).
    void setShortcuts(const ShortcutCodes& codes);

    // Whether the session currently asks for H.265 (cleared by the fallback).
    bool usesH265() const { return h265_.load(); }

    // PhoneWindowHost
    std::string title() const override { return title_; }
    int fpsOption() const override { return options_.fps; }
    bool topmostAtStart() const override { return options_.live.encima; }
    bool controlEnabled() const override { return controlEnabled_.load(); }
    ShortcutCodes shortcuts() const override;
    bool clipboardSyncEnabled() const override { return portapapeles_.load(); }
    ControlChannel& control() override { return control_; }
    std::pair<int, int> shownFrameSize() const override;
    void requestStop() override;  // any thread; harmless twice
    std::string takePendingNotice() override;
    QImage takeCapturedPicture() override { return {}; }  // screenshots come later
    int recordingState() const override { return 0; }
    int recordingSeconds() const override { return 0; }
    bool touchesShown() const override { return false; }
    void runToolbarAction(ToolbarAction action) override;

  private:
    friend class ConnectionAttempt;

    void run(const platform::StopToken& stop);
    bool waitForPhone(const platform::StopToken& stop);
    std::string_view prepareOutput();
    void report(const std::string& kind, const std::string& detail = {}, double value = 0);
    void post(WindowMessage message, int64_t wParam = 0, int64_t lParam = 0);

    // Attempt helpers, session thread (see ConnectionAttempt).
    bool publishVideoSocket(int fd);                  // false when stopping or the phone is gone
    bool releaseVideoSocket(platform::UniqueFd& fd);  // closes it; returns present
    void setShownFrameSize(int width, int height);

    const std::string serial_;
    const std::string title_;
    const SessionOptions options_;
    const SessionEventCallback report_;

    std::atomic<bool> h265_;
    std::atomic<bool> controlEnabled_;
    std::atomic<bool> apagar_;
    std::atomic<bool> portapapeles_;
    std::atomic<bool> toques_;
    std::atomic<bool> audio_;
    std::array<std::atomic<uint32_t>, 5> shortcuts_;

    std::mutex lock_;  // present_, videoSocket_, pendingNotice_
    std::condition_variable_any wake_;
    bool present_ = true;
    int videoSocket_ = -1;
    std::string pendingNotice_;

    std::atomic<bool> frameShown_{false};
    std::atomic<uint64_t> shownSize_{0};  // width << 32 | height of the frame shown

    ControlChannel control_;
    LastVideoFrame lastFrame_;
    std::unique_ptr<SessionWindow> window_;
    std::unique_ptr<VideoOutput> output_;  // session thread only
    platform::Worker worker_;
};

}  // namespace zelvo
