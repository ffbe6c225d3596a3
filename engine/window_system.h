#pragma once

#include <QPoint>

class QWindow;

// What the app's and the phone's frameless windows ask of the window system
// that Qt has no call for. On X11 these are the client messages and window
// attributes window managers honour for windows that draw their own title
// bars; on other platforms nothing is asked and the calls say so.
namespace zelvo::window_system {

// Whether the program runs natively on a Wayland compositor (Qt's wayland
// platform), where windows cannot place themselves, stay above others or
// read the clipboard without focus, and nothing may call X11.
bool isWayland();

// Starts the window manager's move of `window` as if it began at the global
// point where the button was pressed, so a drag that waited for some travel
// keeps its grip point (Qt's own call starts from the pointer's current
// place; on Wayland that call is all there is). False when the window manager offers no such move
// (then nothing was asked).
bool startSystemMoveFrom(QWindow& window, QPoint pressedAt);

// Asks the window manager to open its own menu of `window` (move, size,
// always on top, close, ...) at the global point, as a secondary click on a
// title bar does (_GTK_SHOW_WINDOW_MENU). Returns whether the request was
// sent.
bool showSystemWindowMenu(QWindow* window, QPoint globalPosition);

// Whether a window manager runs that takes windows to full screen itself
// (_NET_WM_STATE_FULLSCREEN); without one a full-screen window must size
// itself.
bool managerDoesFullScreen();

// Asks the window system to keep the pixels of `window` while other windows
// (tooltips, menus, other programs) cover it and give them back when they go,
// and to clear newly uncovered or grown parts black rather than leaving
// whatever was there. A window drawn only when new content arrives (the
// phone's video) needs it. On X11 this is the window's backing store and
// background pixel. Call once the window exists (after its native surface
// was created).
void keepPixelsOnExpose(QWindow& window);

}  // namespace zelvo::window_system
