#pragma once

#include <QString>
#include <cstdint>

#include "core/session/session_window.h"

namespace zelvo {

// The status pill's text and dot colour for the session's stats:
// {30, true, 0} -> "30 fps", {30, true, 42} -> "30 fps · 42 ms",
// {} (not connected) -> "Reconectando…" with the amber dot.
struct StatusText {
    QString text;
    bool connected = false;
};
StatusText statusText(const SessionStats& stats);

// The hint shown for a few seconds on entering full screen: "Esc para salir".
QString leaveFullScreenHint();

// The status before the first stats.
QString connectingStatus();
// The status while no phone-side server can be run.
QString noServerStatus();

// Elapsed recording time: "01:05" below an hour, "1:02:05" from an hour on.
QString recordingTimeText(int seconds);

// The recording bar's label: "Preparando…", "REC 01:05", "PAUSA 01:05",
// "Guardando…" for states 1 to 4.
QString recordingLabel(int state, int seconds);

// "1080p · 60 fps", plus " · toques visibles" while touches are shown; the
// number is the shorter side of the video.
QString recordingInfoText(int videoWidth, int videoHeight, int fps, bool touchesShown);

// How long a notice stays: 4.5 s for fewer than 41 UTF-16 units, else 8 s.
int noticeDurationMs(const QString& text);

// Notices that begin with "Error" are drawn in the error style.
bool isErrorNotice(const QString& text);

}  // namespace zelvo
