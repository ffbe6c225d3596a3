#pragma once

#include <QImage>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "contract/requests.h"
#include "core/session/session_report.h"

namespace zelvo {

class ControlChannel;
class FrameSink;

// A session and its window talk through the two interfaces below, in values.
// The session tells its window what to show (SessionWindow); the window asks
// its session for options and hands it the user's requests (PhoneWindowHost).

// The decoded picture's size in pixels; a rotated 1080 x 2400 phone gives
// {2400, 1080}.
struct PictureSize {
    int width = 0;
    int height = 0;
    bool operator==(const PictureSize&) const = default;
};

// The status pill: {30, true, 0} "30 fps", {30, true, 42} "30 fps · 42 ms",
// {} "Reconectando…".
struct SessionStats {
    int framesPerSecond = 0;
    bool connected = false;
    int latencyMs = 0;  // 0 when not measured
    bool operator==(const SessionStats&) const = default;
};

enum class RecordingPhase { Idle = 0, Preparing = 1, Recording = 2, Paused = 3, Saving = 4 };

// The recording bar and the info line.
struct RecordingStatus {
    RecordingPhase phase = RecordingPhase::Idle;
    int seconds = 0;
    bool touchesShown = false;
    bool operator==(const RecordingStatus&) const = default;
};

// A finished screenshot: on success the picture goes on the clipboard.
struct ScreenshotResult {
    bool saved = false;
    QImage picture;
};

// Toolbar actions whose work lives in the session (or in later units).
enum class ToolbarAction {
    Rotate,         // turn the phone portrait <-> landscape
    Screenshot,     // save a PNG and put it on the clipboard
    SendFiles,      // pick files and send them to the phone
    RecordStart,    // start recording
    RecordPause,    // pause or resume the recording
    RecordStop,     // stop and save the recording
    ToggleTouches,  // show or hide touches on the phone
    OpenSettings,   // the settings button: the UI opens its settings
};

// Shortcut code: a Windows virtual-key code in bits 0-7, 0x100 Ctrl, 0x200
// Shift. Order: record, screenshot, home, back, full screen.
using ShortcutCodes = std::array<uint32_t, 5>;

// The channel's defaults (Ctrl+R, Ctrl+S, Ctrl+H, Ctrl+B, F11), in the
// window's unsigned form.
inline constexpr ShortcutCodes kDefaultShortcuts = [] {
    ShortcutCodes codes{};
    for (std::size_t i = 0; i < codes.size(); ++i)
        codes[i] = static_cast<uint32_t>(contract::kDefaultShortcuts[i]);
    return codes;
}();

// What a session tells its window. Every call may come from any thread; the
// window hands each to the GUI thread as a queued call, so none blocks.
class SessionWindow {
  public:
    virtual ~SessionWindow() = default;

    // Session thread: a new sink for the frames of the next attempt; it must
    // not outlive the window.
    virtual std::unique_ptr<FrameSink> createFrameSink() = 0;

    virtual void show() = 0;
    // Restores the window (also from minimised) and brings it forward.
    virtual void bringForward() = 0;
    // The owner closes the mirror: the window goes as if the user closed it
    // (it hides and asks the session to stop); sessionEnded() follows.
    virtual void closeByOwner() = 0;

    virtual void pictureSizeChanged(PictureSize size) = 0;
    virtual void statsChanged(SessionStats stats) = 0;
    virtual void showNotice(std::string text) = 0;
    virtual void recordingChanged(RecordingStatus status) = 0;
    virtual void screenshotTaken(ScreenshotResult result) = 0;
    // The session's show-touches option was flipped.
    virtual void touchesChanged(bool /*shown*/) {}
    // Control thread: the phone reported what its clipboard now holds. The
    // window syncs it to the PC's clipboard.
    virtual void phoneClipboardChanged(std::string /*text*/) {}
    virtual void topmostChanged(bool on) = 0;
    virtual void shortcutsChanged(ShortcutCodes codes) = 0;
    // The send button was pressed: the window lets the user pick files and
    // hands them back with PhoneWindowHost::filesChosen.
    virtual void pickFilesToSend() {}
    // The phone-side server cannot be run: the window says why (one line,
    // maybe the server's error line under it) with a way to choose another
    // file; "" takes that away again.
    virtual void showServerProblem(std::string /*why*/) {}
    // The session has ended: the window closes for good.
    virtual void sessionEnded() = 0;
};

// What a phone window needs from the session it belongs to. Called on the
// GUI thread; the session implements it with atomics and its own lock, so
// none of these block on the session thread.
class PhoneWindowHost {
  public:
    virtual ~PhoneWindowHost() = default;

    virtual std::string title() const = 0;  // the window's title text
    virtual int fpsOption() const = 0;      // the "fps" option, for the info text
    virtual bool topmostAtStart() const = 0;

    // Live options, changed by the UI while the mirror runs.
    virtual bool controlEnabled() const = 0;  // input goes to the phone
    virtual ShortcutCodes shortcuts() const = 0;
    // Clipboard sync, and with it Ctrl+C, Ctrl+X and Ctrl+V acting on the
    // phone's clipboard.
    virtual bool clipboardSyncEnabled() const = 0;

    // Keys, touches, scrolls and clipboard texts go through this channel.
    virtual ControlChannel& control() = 0;
    // Clipboard sync moved a text from one side to the other.
    virtual void clipboardCopied(ClipboardOrigin origin, std::string text) = 0;
    // The size of the frame being shown, {0, 0} before the first frame.
    virtual PictureSize shownFrameSize() const = 0;

    // The window was closed by the user: the session ends, and calls
    // SessionWindow::sessionEnded() when it has.
    virtual void requestStop() = 0;

    virtual void runToolbarAction(ToolbarAction action) = 0;
    // Whether files dragged onto the window may be dropped now: the phone is
    // there and its control connection is open.
    virtual bool acceptsFiles() const { return false; }
    // Files and folders dropped on the window or picked with its send button,
    // full paths in order; the UI sends them to the phone.
    virtual void filesChosen(std::vector<std::string> /*paths*/) {}
    // A file chosen in the window as the phone-side server, full path.
    virtual void serverFileChosen(std::string /*path*/) {}
    // Whether the session does the action's work; the window shows the
    // buttons of the others disabled rather than let them do nothing.
    virtual bool offersToolbarAction(ToolbarAction) const { return true; }
};

using SessionWindowFactory = std::function<std::unique_ptr<SessionWindow>(PhoneWindowHost&)>;

}  // namespace zelvo
