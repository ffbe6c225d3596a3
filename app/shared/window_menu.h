#pragma once

#include <QPoint>

class QWindow;

namespace zelvo::app {

// Asks the window manager to open its own menu of `window` (move, size,
// always on top, close, ...) at the global point, as a secondary click on a
// title bar does. Qt has no call for it: on X11 this sends the client message
// window managers honour for drawn title bars (_GTK_SHOW_WINDOW_MENU); on
// other platforms nothing happens. Returns whether the request was sent.
bool showSystemWindowMenu(QWindow* window, QPoint globalPosition);

// Starts the window manager's move of `window` as if it began at the global
// point where the button was pressed (a drag that waited for some travel
// keeps its grip point). Qt's own call starts from the pointer's current
// place. False when the window manager offers no such move (then nothing
// was asked).
bool startSystemMoveFrom(QWindow* window, QPoint pressedAt);

}  // namespace zelvo::app
