#include "core/platform/user_folders.h"

#include <QDir>
#include <QFileInfo>

namespace zelvo::platform {

std::string ensureFolder(const QString& path) {
    if (path.isEmpty() || !QDir().mkpath(path) || !QFileInfo(path).isDir())
        return {};
    return path.toStdString();
}

std::string appSubfolder(QStandardPaths::StandardLocation location) {
    const QString known = QStandardPaths::writableLocation(location);
    if (known.isEmpty() || ensureFolder(known).empty())
        return {};
    return ensureFolder(QDir(known).filePath(QStringLiteral("Zelvo Mirror")));
}

std::string recordingsFolderInEffect(const std::string& stored) {
    if (!stored.empty()) {
        if (auto folder = ensureFolder(QString::fromStdString(stored)); !folder.empty())
            return folder;
    }
    return appSubfolder(QStandardPaths::MoviesLocation);
}

}  // namespace zelvo::platform
