#include "app/services/recordings_library.h"

#include <QDesktopServices>
#include <QDir>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "app/services/app_failure.h"
#include "app/services/zelvo_core.h"

namespace zelvo::app {

namespace {

const QRegularExpression kRecordingExtension(R"(\.(mp4|mkv)$)",
                                             QRegularExpression::CaseInsensitiveOption);

constexpr qint64 kMegabyte = qint64(1) << 20;

QString twoDigits(qint64 n) {
    return QString::number(n).rightJustified(2, '0');
}

// The key under which a listed file keeps its details across reloads: a file
// that grew (one being recorded) is read again.
QString entryKey(const QString& path, qint64 bytes) {
    return path + "|" + QString::number(bytes);
}

void logFailure(const QString& what) {
    qCDebug(appLog).noquote() << "Grabaciones: " + what;
}

}  // namespace

bool isRecordingFile(const QString& fileName) {
    return kRecordingExtension.match(fileName).hasMatch();
}

QString recordingName(const QString& path) {
    QString name = path.section('/', -1);
    return name.remove(kRecordingExtension);
}

QString recordingSize(qint64 bytes) {
    const double megabytes = static_cast<double>(bytes) / kMegabyte;
    if (megabytes >= 1024) {
        return QString::number(megabytes / 1024, 'f', 1) + " GB";
    }
    if (megabytes >= 10) {
        return QString::number(std::llround(megabytes)) + " MB";
    }
    return QString::number(megabytes, 'f', 1) + " MB";
}

QString durationText(qint64 ms) {
    const qint64 seconds = std::llround(static_cast<double>(ms) / 1000);
    const QString minutesAndSeconds = twoDigits(seconds / 60 % 60) + ":" + twoDigits(seconds % 60);
    return seconds < 3600 ? minutesAndSeconds
                          : QString::number(seconds / 3600) + ":" + minutesAndSeconds;
}

QImage thumbnailImage(const contract::VideoInfoAnswer& answer) {
    const qint64 width = answer.thumbnailWidth;
    const qint64 height = answer.thumbnailHeight;
    if (width <= 0 || height <= 0 ||
        static_cast<qint64>(answer.thumbnail.size()) < width * height * 4) {
        return {};
    }
    // Blue, green, red, alpha bytes are QImage's ARGB32 on a little-endian machine.
    const QImage view(answer.thumbnail.data(), static_cast<int>(width), static_cast<int>(height),
                      static_cast<qsizetype>(width * 4), QImage::Format_ARGB32);
    return view.copy();
}

QString Recording::name() const {
    return recordingName(path);
}

QString Recording::detail() const {
    const int shortSide = std::min(width, height);
    const QString size = recordingSize(bytes);
    return shortSide > 0 ? QString::number(shortSide) + "p · " + size : size;
}

QString Recording::duration() const {
    return durationText(ms);
}

// ---------------------------------------------------------------- library

RecordingsLibrary::RecordingsLibrary(ZelvoCore& core, QObject* parent)
    : QObject(parent), core_(core) {
}

void RecordingsLibrary::setFolder(const QString& folder) {
    folder_ = folder;
}

QCoro::Task<> RecordingsLibrary::load() {
    if (loading_) {
        again_ = true;
        co_return;
    }
    QPointer<RecordingsLibrary> self(this);
    loading_ = true;
    do {
        again_ = false;
        co_await loadOnce();
        if (!self) {
            co_return;
        }
    } while (again_);
    loading_ = false;
    if (list_.empty()) {
        emit changed();  // an empty list is now known to be empty
    }
}

QCoro::Task<> RecordingsLibrary::loadOnce() {
    QPointer<RecordingsLibrary> self(this);
    if (folder_.isEmpty()) {
        const auto videos = co_await core_.videosFolder();
        if (!self) {
            co_return;
        }
        if (!videos) {
            logFailure(failureText(videos.error()));
            co_return;
        }
        // The phones service may have set the folder in effect meanwhile.
        if (folder_.isEmpty()) {
            folder_ = *videos;
        }
    }
    if (!listFolder()) {
        co_return;
    }
    std::vector<std::pair<QString, qint64>> unknown;
    for (const Recording& g : list_) {
        if (g.ms == 0) {
            unknown.emplace_back(g.path, g.bytes);
        }
    }
    for (const auto& [path, bytes] : unknown) {
        const bool read = co_await readDetails(path, bytes);
        if (!self || !read) {
            co_return;
        }
    }
}

bool RecordingsLibrary::listFolder() {
    const QDir dir(folder_);
    if (folder_.isEmpty() || !dir.exists() || !dir.isReadable()) {
        logFailure("no se puede leer la carpeta " + folder_);
        return false;
    }
    QHash<QString, const Recording*> known;
    for (const Recording& g : list_) {
        known.insert(entryKey(g.path, g.bytes), &g);
    }
    std::vector<Recording> listed;
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        if (!isRecordingFile(file.fileName())) {
            continue;
        }
        const QString path = file.absoluteFilePath();
        const auto same = known.constFind(entryKey(path, file.size()));
        Recording g;
        if (same != known.constEnd()) {
            g = **same;
        } else {
            g.path = path;
            g.bytes = file.size();
        }
        g.modified = file.lastModified();
        listed.push_back(std::move(g));
    }
    // Newest first; the name orders files of the same second the same way each time.
    std::sort(listed.begin(), listed.end(), [](const Recording& a, const Recording& b) {
        return a.modified != b.modified ? a.modified > b.modified : a.path < b.path;
    });
    const auto sameListing = [](const Recording& a, const Recording& b) {
        return a.path == b.path && a.bytes == b.bytes && a.modified == b.modified;
    };
    const bool unchanged =
        std::equal(listed.begin(), listed.end(), list_.begin(), list_.end(), sameListing);
    list_ = std::move(listed);
    if (!unchanged) {
        emit changed();
    }
    return true;
}

QCoro::Task<bool> RecordingsLibrary::readDetails(QString path, qint64 bytes) {
    QPointer<RecordingsLibrary> self(this);
    const auto info = co_await core_.videoInfo(path);
    if (!self) {
        co_return false;
    }
    if (!info) {
        logFailure(path + ": " + failureText(info.error()));
        co_return false;
    }
    const auto entry = std::find_if(list_.begin(), list_.end(), [&](const Recording& g) {
        return g.path == path && g.bytes == bytes;
    });
    if (entry != list_.end()) {
        entry->ms = info->durationMs;
        entry->width = info->width;
        entry->height = info->height;
        entry->thumbnail = thumbnailImage(*info);
        emit changed();
    }
    co_return true;
}

bool RecordingsLibrary::play(const Recording& recording) const {
    return openWithDesktop(QUrl::fromLocalFile(recording.path));
}

bool RecordingsLibrary::openFolder() const {
    return !folder_.isEmpty() && openWithDesktop(QUrl::fromLocalFile(folder_));
}

}  // namespace zelvo::app
