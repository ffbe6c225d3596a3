#include "core/session/screenshot/screenshot_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/platform/user_folders.h"

namespace zelvo {
namespace {

// Past this many taken names something else is wrong (a folder full of
// files we cannot see); give up rather than loop.
constexpr int kMaxNumber = 10000;

QString numberedName(const QString& stem, int number) {
    if (number == 1)
        return stem + QStringLiteral(".png");
    return QStringLiteral("%1 (%2).png").arg(stem).arg(number);
}

}  // namespace

std::string picturesFolder() {
    return platform::appSubfolder(QStandardPaths::PicturesLocation);
}

QString screenshotStem(const QDateTime& when) {
    return QStringLiteral("Captura ") + when.toString(QStringLiteral("yyyy-MM-dd HH-mm"));
}

std::string savePngWithFreeName(const QImage& picture, const QString& folder, const QString& stem) {
    if (picture.isNull() || folder.isEmpty())
        return {};
    const QDir dir(folder);
    for (int number = 1; number <= kMaxNumber; ++number) {
        QFile file(dir.filePath(numberedName(stem, number)));
        // NewOnly: a name another writer took since we looked is not reused.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (file.exists())
                continue;
            return {};
        }
        if (picture.save(&file, "PNG") && file.flush()) {
            file.close();
            return QFileInfo(file).absoluteFilePath().toStdString();
        }
        file.remove();
        return {};
    }
    return {};
}

}  // namespace zelvo
