#pragma once

#include <QString>

#include "core/window/chrome_layout.h"

class QFont;
class QPainter;

namespace zelvo {

// What the frame shows besides its layout.
struct ChromeState {
    QString title;
    QString status;  // "Conectando…", "30 fps", "30 fps · 42 ms", "Reconectando…"
    bool connected = false;
    bool topmost = false;
    bool touchesShown = false;
    int recordingState = 0;  // 0 none, 1 preparing, 2 recording, 3 paused, 4 saving
    int recordingSeconds = 0;
    QString info;  // "1080p · 60 fps", shown in the recording bar
};

// The frame's fonts at a pixel size: the UI face, semibold, or bold.
enum class FontWeight { Regular, Semibold, Bold };
QFont chromeFont(double pixelSize, FontWeight weight);

// Draws the whole frame (top bar, status pill, recording bar, side panel,
// separators, buttons and icons, border) in the layout's device pixels; the
// video area is left to the video child. hoveredId 0 when none.
void paintChrome(QPainter& painter, const ChromeState& state, const ChromeLayout& layout,
                 int hoveredId);

// The top bar's rectangle, for repaints of the status alone.
Box topBarBox(const ChromeLayout& layout);

}  // namespace zelvo
