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

}  // namespace zelvo::app
