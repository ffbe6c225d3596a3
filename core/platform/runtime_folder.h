#pragma once

#include <QString>

namespace zelvo::platform {

// True when `path` is a directory (not a link to one) owned by this user that
// no other user may enter or write: the only kind of folder where a lock or a
// socket that another local user must not plant is kept.
bool isPrivateFolder(const QString& path);

// The user's private runtime folder, always an absolute path: XDG_RUNTIME_DIR
// when it is private; otherwise "zelvo-mirror-run" in the user's cache folder
// ($XDG_CACHE_HOME, else ~/.cache), created with mode 0700 and checked the
// same way. Empty when neither is private: then there is no folder to trust.
QString privateRuntimeFolder();

}  // namespace zelvo::platform
