#pragma once

namespace zelvo::platform {

// Losing the X display (a logout, a crashed display server) must not end
// the program from whichever thread noticed it first. Xlib's default answer
// to a broken connection is exit() on that thread: a session thread drawing
// with OpenGL then exits while the GUI thread exits too, and the process
// dies in the middle of both (a segmentation fault, recordings unfinished).
//
// watchDisplay() installs, on the Xlib display the toolkit shares with
// OpenGL, an answer that marks the display lost and logs one line. On the
// GUI thread it returns (Xlib then ignores every later call on that
// display); any other thread stays parked inside it, since the caller
// (OpenGL) cannot go on without the display, until the GUI thread ends the
// program. Call it once, on the GUI thread, with the toolkit's `Display*`.
void watchDisplay(void* xlibDisplay);

// Any thread: whether the display has gone away.
bool displayLost();

// For tests: what the handler does when the display breaks.
void markDisplayLost();

}  // namespace zelvo::platform
