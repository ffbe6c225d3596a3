#include "core/plugin/core_folders.h"

#include <QStandardPaths>

#include "core/platform/user_folders.h"

namespace zelvo {

CoreFolders coreFolders() {
    return {
        .videos = platform::appSubfolder(QStandardPaths::MoviesLocation),
        .pictures = platform::appSubfolder(QStandardPaths::PicturesLocation),
        .downloads =
            QStandardPaths::writableLocation(QStandardPaths::DownloadLocation).toStdString(),
    };
}

}  // namespace zelvo
