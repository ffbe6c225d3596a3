#pragma once

#include <QString>
#include <span>

#include "core/session/session_window.h"

namespace zelvo {

// Ids of the frame's buttons: three in the title bar, the side toolbar, the
// settings button and the recording bar's stop button.
enum ButtonId : int {
    kButtonPin = 1,  // always on top
    kButtonMinimize = 2,
    kButtonClose = 3,
    kButtonBack = 4,
    kButtonHome = 5,
    kButtonRecents = 6,
    kButtonVolumeUp = 7,
    kButtonVolumeDown = 8,
    kButtonRotate = 9,
    kButtonScreenshot = 10,
    kButtonSendFile = 11,
    kButtonFullScreen = 12,
    kButtonRecord = 13,
    kButtonSettings = 14,
    kButtonStopRecording = 15,
    kButtonPause = 16,
    kButtonTouches = 17,
};

// A toolbar sequence entry that is a separator line, not a button.
inline constexpr int kSeparator = 0;

// The side toolbar's entries from the top (the settings button sits apart at
// the bottom): 4 5 6 | 7 8 9 10 11 12 | 13 when idle, 4 5 6 | 17 16 10 | 15
// while a recording exists.
std::span<const int> toolbarSequence(bool recording);

// The icon of a button in the 24-unit path language ("" for the record and
// stop buttons, which are drawn as shapes).
const char* buttonIconPath(int id);

// Whether the button's action talks to the phone (keys, rotation,
// screenshot, files, starting a recording), so that it cannot work while
// the phone is away.
bool buttonNeedsPhone(int id);

// The tooltip, with the bound shortcut appended: "Inicio (Ctrl+H)".
QString buttonTooltip(int id, const ShortcutCodes& shortcuts);

}  // namespace zelvo
