#pragma once

#include <QPoint>

class QWindow;

namespace zelvo {

// Asks the window system to keep the pixels of `window` while other windows
// (tooltips, menus, other programs) cover it and give them back when they go,
// and to clear newly uncovered or grown parts black rather than leaving
// whatever was there. The video child needs it: its picture is drawn only
// when a frame arrives, so without it a still phone would show the remains of
// a tooltip until the next frame. On X11 this is the window's backing store
// and background pixel; elsewhere nothing is done. Call once the window
// exists (after its native surface was created).
void keepPixelsOnExpose(QWindow& window);

// Starts the window manager's move of `window` as if it began at the global
// point where the button was pressed, so a drag that waited for some travel
// keeps its grip point (Qt's own call starts from the pointer's current
// place). False when the window manager offers no such move.
bool startSystemMoveFrom(QWindow& window, QPoint pressedAt);

// Whether a window manager runs that takes windows to full screen itself
// (_NET_WM_STATE_FULLSCREEN); without one a full-screen window must size
// itself.
bool managerDoesFullScreen();

}  // namespace zelvo
