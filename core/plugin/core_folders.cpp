#include "core/plugin/core_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace zelvo {
namespace {

const QString kAppFolder = QStringLiteral("Zelvo Mirror");

// The folder, created with its parents; "" when that fails.
std::string ensureFolder(const QString& path) {
    if (path.isEmpty() || !QDir().mkpath(path) || !QFileInfo(path).isDir())
        return {};
    return path.toStdString();
}

// <known folder>/Zelvo Mirror; "" when the desktop has no such folder.
std::string appSubfolder(QStandardPaths::StandardLocation location) {
    const QString known = QStandardPaths::writableLocation(location);
    if (known.isEmpty() || ensureFolder(known).empty())
        return {};
    return ensureFolder(QDir(known).filePath(kAppFolder));
}

}  // namespace

CoreFolders coreFolders() {
    return {
        .videos = appSubfolder(QStandardPaths::MoviesLocation),
        .pictures = appSubfolder(QStandardPaths::PicturesLocation),
        .downloads =
            QStandardPaths::writableLocation(QStandardPaths::DownloadLocation).toStdString(),
    };
}

std::string recordingsFolderInEffect(const std::string& stored) {
    if (!stored.empty()) {
        if (auto folder = ensureFolder(QString::fromStdString(stored)); !folder.empty())
            return folder;
    }
    return appSubfolder(QStandardPaths::MoviesLocation);
}

}  // namespace zelvo
