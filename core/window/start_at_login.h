#pragma once

#include <QString>

namespace zelvo {

// Starting the program when the user logs in, through a freedesktop
// autostart entry: $XDG_CONFIG_HOME/autostart/zelvo-mirror.desktop, whose
// Exec line is the quoted program path followed by --bandeja (start hidden
// in the tray when the settings allow it).

QString autostartEntryPath();

// The entry's text for a program path, or "" when the path holds characters
// an Exec line cannot carry (control characters). Quoting follows the
// desktop entry rules, so spaces, quotes, $ and backslashes stay part of the
// path; for example /opt/Zelvo Mirror/zelvo_mirror gives
//   Exec="/opt/Zelvo Mirror/zelvo_mirror" --bandeja
QString autostartEntry(const QString& programPath);

// Writes (atomically) or deletes the entry. A missing entry is not an error.
// False when the file could not be written or removed; callers treat that as
// nothing to report.
bool setStartAtLogin(bool on, const QString& programPath);

// The running program's full path (/proc/self/exe).
QString runningProgramPath();

}  // namespace zelvo
