#pragma once

#include <QRect>
#include <Qt>

class QWidget;

namespace zelvo {

// Widgets laid over the video child: the notice and the reconnecting veil.
// On X11 they are native children, stacked above the native video window.
// On Wayland Qt gives a native child widget no buffer of its own, so it
// never shows over the video sub-surface: there they are popups of the
// phone window (no frame, never activated, see-through where unpainted).

// The window flags to construct such a widget with; inputThrough lets the
// pointer reach what lies under it.
Qt::WindowFlags overVideoFlags(bool inputThrough);

// Call once, after construction with overVideoFlags().
void prepareOverVideo(QWidget& widget);

// Moves the widget to inWindow, in the phone window's logical coordinates.
void placeOverVideo(QWidget& widget, const QRect& inWindow);

}  // namespace zelvo
