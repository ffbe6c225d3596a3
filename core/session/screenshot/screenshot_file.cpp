#include "core/session/screenshot/screenshot_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include "core/platform/file_names.h"
#include "core/platform/user_folders.h"

namespace zelvo {
namespace {

// Past this many taken names something else is wrong (a folder full of
// files we cannot see); give up rather than loop.
constexpr int kMaxNumber = 10000;

// The picture as PNG in a new hidden file beside its final name; the file's
// path, or "" when it could not be written (then nothing is left).
QString writtenPartial(const QImage& picture, const QDir& dir, const QString& stem) {
    const QString name =
        dir.filePath(QStringLiteral(".%1.%2.part")
                         .arg(stem)
                         .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    QFile file(name);
    // NewOnly: never through a link or over a file someone else made.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return {};
    if (picture.save(&file, "PNG") && file.flush()) {
        file.close();
        return name;
    }
    file.remove();
    return {};
}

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
    // Written whole under a hidden name first, so a file manager's
    // thumbnailer or a sync tool never takes a half-written picture.
    const QString partial = writtenPartial(picture, dir, stem);
    if (partial.isEmpty())
        return {};
    for (int number = 1; number <= kMaxNumber; ++number) {
        const QString name = dir.filePath(numberedName(stem, number));
        // Never over an existing file or link: a name taken since we looked
        // just moves on to the next number.
        switch (platform::renameWithoutReplacing(partial.toStdString(), name.toStdString())) {
            case platform::RenameOutcome::renamed:
                return QFileInfo(name).absoluteFilePath().toStdString();
            case platform::RenameOutcome::nameTaken:
                continue;
            case platform::RenameOutcome::failed:
                break;
        }
        break;
    }
    QFile::remove(partial);
    return {};
}

}  // namespace zelvo
