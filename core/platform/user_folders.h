#pragma once

#include <QStandardPaths>
#include <QString>
#include <string>

namespace zelvo::platform {

// The folder, created with its parents; "" when that fails.
std::string ensureFolder(const QString& path);

// <known folder>/Zelvo Mirror, created if missing; "" when the desktop has no
// such folder or it cannot be made.
std::string appSubfolder(QStandardPaths::StandardLocation location);

// The folder recordings go to: the stored folder when it is not empty and can
// be made to exist (missing parents included), otherwise <Videos>/Zelvo Mirror.
std::string recordingsFolderInEffect(const std::string& stored);

}  // namespace zelvo::platform
