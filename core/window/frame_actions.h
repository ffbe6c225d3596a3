#pragma once

#include <optional>

#include "core/session/session_window.h"

namespace zelvo {

class PhoneWindowHost;

// What buttons and shortcuts ask of the window itself.
class FrameActions {
  public:
    virtual ~FrameActions() = default;
    virtual void toggleTopmost() = 0;
    virtual void minimize() = 0;
    virtual void closeByUser() = 0;
    virtual bool inFullScreen() const = 0;
    virtual void enterFullScreen() = 0;
    virtual void leaveFullScreen() = 0;
    // A recording exists (the record and stop buttons then stop it).
    virtual bool recording() const = 0;
};

// Runs a frame button's action. The phone keys (back, home, recents,
// volume) are sent whether or not the phone's control option is on; the
// rest goes to the window or to the session.
void runButtonAction(int buttonId, PhoneWindowHost& host, FrameActions& frame);

// The session's action behind a toolbar button (nullopt for the phone keys
// and the window's own buttons). Record and stop map to RecordStart and
// RecordStop.
std::optional<ToolbarAction> buttonToolbarAction(int buttonId);

// Runs shortcut slot 0-4: record start/stop, screenshot, home, back, full
// screen on/off.
void runShortcutAction(int slot, PhoneWindowHost& host, FrameActions& frame);

}  // namespace zelvo
