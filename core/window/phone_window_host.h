#pragma once

#include <QImage>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace zelvo {

class ControlChannel;

// Toolbar actions whose work lives in the session (or in later units).
enum class ToolbarAction {
    Rotate,         // turn the phone portrait <-> landscape
    Screenshot,     // save a PNG and put it on the clipboard
    SendFiles,      // pick files and send them to the phone
    RecordStart,    // start recording
    RecordPause,    // pause or resume the recording
    RecordStop,     // stop and save the recording
    ToggleTouches,  // show or hide touches on the phone
    OpenSettings,   // the settings button: report "ajustes" so the UI opens its settings
};

// Shortcut code: a Windows virtual-key code in bits 0-7, 0x100 Ctrl, 0x200
// Shift. Order: record, screenshot, home, back, full screen.
// Defaults: Ctrl+R 0x152, Ctrl+S 0x153, Ctrl+H 0x148, Ctrl+B 0x142, F11 0x7A.
using ShortcutCodes = std::array<uint32_t, 5>;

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
    // The "portapapeles" option: clipboard sync, and with it Ctrl+C, Ctrl+X
    // and Ctrl+V acting on the phone's clipboard.
    virtual bool clipboardSyncEnabled() const = 0;

    // Keys, touches, scrolls and clipboard texts go through this channel.
    virtual ControlChannel& control() = 0;
    // The size of the frame being shown, {0, 0} before the first frame.
    virtual std::pair<int, int> shownFrameSize() const = 0;

    // The window was closed by the user: the session ends, and posts
    // WindowMessage::CloseWindow when it has.
    virtual void requestStop() = 0;

    // The notice text waiting since the last WindowMessage::Notice ("" when none).
    virtual std::string takePendingNotice() = 0;

    // The picture of the last successful screenshot, moved out (null when
    // none); the window puts it on the clipboard on CaptureDone(1).
    virtual QImage takeCapturedPicture() = 0;

    // Recording state 0 idle, 1 preparing, 2 recording, 3 paused, 4 saving.
    virtual int recordingState() const = 0;
    virtual int recordingSeconds() const = 0;
    virtual bool touchesShown() const = 0;

    virtual void runToolbarAction(ToolbarAction action) = 0;
};

}  // namespace zelvo
