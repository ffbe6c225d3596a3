#include "core/window/frame_actions.h"

#include "core/session/control_channel.h"
#include "core/session/session_window.h"
#include "core/window/key_map.h"
#include "core/window/toolbar_buttons.h"

namespace zelvo {
namespace {

// Record and stop share one action: start when idle, else stop.
void toggleRecording(PhoneWindowHost& host, const FrameActions& frame) {
    host.runToolbarAction(frame.recording() ? ToolbarAction::RecordStop
                                            : ToolbarAction::RecordStart);
}

}  // namespace

void runButtonAction(int buttonId, PhoneWindowHost& host, FrameActions& frame) {
    switch (buttonId) {
        case kButtonPin:
            return frame.toggleTopmost();
        case kButtonMinimize:
            return frame.minimize();
        case kButtonClose:
            return frame.closeByUser();
        case kButtonBack:
            return host.control().sendBackOrScreenOn();
        case kButtonHome:
            return host.control().sendKeyPress(keys::kAndroidHome);
        case kButtonRecents:
            return host.control().sendKeyPress(keys::kAndroidAppSwitch);
        case kButtonVolumeUp:
            return host.control().sendKeyPress(keys::kAndroidVolumeUp);
        case kButtonVolumeDown:
            return host.control().sendKeyPress(keys::kAndroidVolumeDown);
        case kButtonFullScreen:
            if (!frame.inFullScreen())
                frame.enterFullScreen();
            return;
        case kButtonRecord:
        case kButtonStopRecording:
            return toggleRecording(host, frame);
        default:
            if (const auto action = buttonToolbarAction(buttonId))
                host.runToolbarAction(*action);
            return;
    }
}

std::optional<ToolbarAction> buttonToolbarAction(int buttonId) {
    switch (buttonId) {
        case kButtonRotate:
            return ToolbarAction::Rotate;
        case kButtonScreenshot:
            return ToolbarAction::Screenshot;
        case kButtonSendFile:
            return ToolbarAction::SendFiles;
        case kButtonRecord:
            return ToolbarAction::RecordStart;
        case kButtonStopRecording:
            return ToolbarAction::RecordStop;
        case kButtonSettings:
            return ToolbarAction::OpenSettings;
        case kButtonPause:
            return ToolbarAction::RecordPause;
        case kButtonTouches:
            return ToolbarAction::ToggleTouches;
        default:
            return std::nullopt;
    }
}

void runShortcutAction(int slot, PhoneWindowHost& host, FrameActions& frame) {
    switch (slot) {
        case 0:
            return toggleRecording(host, frame);
        case 1:
            return host.runToolbarAction(ToolbarAction::Screenshot);
        case 2:
            return host.control().sendKeyPress(keys::kAndroidHome);
        case 3:
            return host.control().sendBackOrScreenOn();
        case 4:
            if (frame.inFullScreen())
                frame.leaveFullScreen();
            else
                frame.enterFullScreen();
            return;
        default:
            return;
    }
}

}  // namespace zelvo
