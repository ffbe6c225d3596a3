#pragma once

#include <string>

extern "C" {
struct AVIOContext;
}

namespace zelvo::platform {

enum class RenameOutcome { renamed, nameTaken, failed };

// Gives the finished file `from` the name `to` unless something (a file, a
// folder, a link, even a dangling one) has that name already: the rename
// never replaces anything and never follows a link. On file systems without
// an atomic no-replace rename it takes a hard link, and on those without hard
// links it renames after checking the name is free.
RenameOutcome renameWithoutReplacing(const std::string& from, const std::string& to);

// Whether anything has this name, a dangling link included.
bool nameTaken(const std::string& path);

// A new file for FFmpeg to write and seek in: created here and now (never an
// existing file, never through a link, even a dangling one), mode 0666 less
// the umask. 0, or FFmpeg's negative error code (AVERROR(EEXIST) when the
// name is taken, AVERROR(EACCES) when the folder cannot be written, ...).
// closeNewFile flushes, closes and frees what openNewFile made.
int openNewFile(const std::string& path, AVIOContext** io);
void closeNewFile(AVIOContext** io);

}  // namespace zelvo::platform
