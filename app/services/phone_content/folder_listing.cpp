#include "app/services/phone_content/folder_listing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <system_error>

#include "app/services/adb.h"

namespace zelvo::app {

namespace {

// A big folder's listing runs to tens of megabytes; more than this is not a
// folder anyone browses by hand.
constexpr qint64 kListingCap = 64 * 1024 * 1024;

std::optional<qint64> kibibytes(const QString& field) {
    bool ok = false;
    const qint64 k = field.toLongLong(&ok);
    if (!ok || k < 0 || k > std::numeric_limits<qint64>::max() / 1024) {
        return std::nullopt;
    }
    return k * 1024;
}

QString childPath(const QString& folder, const QString& name) {
    return folder.endsWith('/') ? folder + name : folder + "/" + name;
}

}  // namespace

void sortEntries(QList<FolderEntry>& entries) {
    // The lower-cased names are made once, not at every comparison.
    QList<std::pair<QString, qsizetype>> keys;
    keys.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        keys.append({entries[i].name.toLower(), i});
    }
    std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        const bool folderA = entries[a.second].folder;
        const bool folderB = entries[b.second].folder;
        if (folderA != folderB) {
            return folderA;
        }
        return a.first < b.first;
    });
    QList<FolderEntry> sorted;
    sorted.reserve(entries.size());
    for (const auto& key : keys) {
        sorted.append(std::move(entries[key.second]));
    }
    entries = std::move(sorted);
}

QString phoneListCommand(const QString& folder) {
    return "cd " + Adb::q(folder) +
           " && find -L . -mindepth 1 -maxdepth 1 ! -name \".*\" -exec stat -L -c \"%F|%s|%n\" "
           "{} + 2>/dev/null; echo \"fin|$?\"";
}

PhoneListOutput readPhoneListing(const QString& output, const QString& folder) {
    PhoneListOutput out;
    for (QString line : output.split('\n')) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (line.startsWith("fin|")) {
            bool ok = false;
            const int status = line.mid(4).trimmed().toInt(&ok);
            out.complete = true;
            out.status = ok ? status : -1;
            continue;
        }
        const QStringList parts = line.split('|');
        if (parts.size() < 3) {
            continue;
        }
        // A name may hold "|": everything after the second bar is the name.
        QString name = parts.mid(2).join('|');
        if (name.startsWith("./")) {
            name.remove(0, 2);
        }
        // A real name holds no "/" and is never "." or "..": such a line is
        // the tail of a name with a line feed in it, not an entry.
        if (name.isEmpty() || name.startsWith('.') || name.contains('/')) {
            continue;
        }
        FolderEntry e;
        e.name = name;
        e.path = childPath(folder, name);
        e.folder = parts[0] == "directory";
        e.size = e.folder ? 0 : std::max<qint64>(0, parts[1].toLongLong());
        out.entries.append(std::move(e));
    }
    sortEntries(out.entries);
    return out;
}

std::optional<StorageSpace> readDiskFree(const QString& output) {
    const QStringList lines = output.trimmed().split('\n');
    const QStringList fields = lines.last().simplified().split(' ', Qt::SkipEmptyParts);
    if (fields.size() <= 3) {
        return std::nullopt;
    }
    const auto total = kibibytes(fields[1]);
    const auto free = kibibytes(fields[3]);
    if (!total || !free) {
        return std::nullopt;
    }
    return StorageSpace{*free, *total};
}

QCoro::Task<Listing> listPhoneFolder(QString serial, QString folder) {
    const QStringList args{"-s", serial, "shell", phoneListCommand(folder)};
    const QByteArray noInput;
    const Adb::RunResult run =
        co_await Adb::run(args, std::chrono::seconds(30), noInput, kListingCap);
    if (!run.finished) {
        co_return std::nullopt;
    }
    PhoneListOutput read = readPhoneListing(QString::fromUtf8(run.output), folder);
    if (!read.complete) {
        co_return std::nullopt;
    }
    // Nothing listed and a failure status: an empty folder, or one that
    // cannot be read (or does not exist). The phone tells which.
    if (read.entries.isEmpty() && read.status != 0) {
        const QString answer =
            co_await Adb::shell(serial, "[ -r " + Adb::q(folder) + " ] && echo si");
        if (answer.trimmed() != "si") {
            co_return std::nullopt;
        }
    }
    co_return std::move(read.entries);
}

QCoro::Task<std::optional<StorageSpace>> phoneStorage(QString serial) {
    const QString answer = co_await Adb::shell(serial, "df -k /sdcard");
    co_return readDiskFree(answer);
}

QStringList pcPlaces() {
    QStringList places{"/", QDir::homePath()};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        // The system's own mounts are reached from "/"; the user's disks
        // sit under /media, /mnt or /run/media.
        const bool userDisk = root.startsWith("/media/") || root.startsWith("/mnt/") ||
                              root.startsWith("/run/media/");
        if (volume.isValid() && volume.isReady() && userDisk && QFileInfo(root).isDir() &&
            !places.contains(root)) {
            places.append(root);
        }
    }
    places.removeDuplicates();
    return places;
}

Listing listPcFolder(const QString& folder) {
    QList<FolderEntry> entries;
    if (folder.isEmpty()) {
        for (const QString& place : pcPlaces()) {
            entries.append({place, place, true, 0});
        }
        return entries;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(fs::path(QFile::encodeName(folder).toStdString()), ec);
    if (ec) {
        return std::nullopt;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            return std::nullopt;
        }
        const QString name = QFile::decodeName(it->path().filename().c_str());
        if (name.startsWith('.') || name.compare("desktop.ini", Qt::CaseInsensitive) == 0) {
            continue;
        }
        std::error_code typeError;
        // A link counts as a folder when its target is one.
        const bool isFolder = it->is_directory(typeError);
        const bool isFile = !isFolder && it->is_regular_file(typeError);
        std::error_code sizeError;
        const auto size = isFile ? it->file_size(sizeError) : 0;
        entries.append(
            {childPath(folder, name), name, isFolder, sizeError ? 0 : static_cast<qint64>(size)});
    }
    if (ec) {
        return std::nullopt;
    }
    sortEntries(entries);
    return entries;
}

std::optional<QString> pcParent(const QString& folder, const QStringList& places) {
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    if (places.contains(folder) || folder == "/") {
        return QString();
    }
    const qsizetype slash = folder.lastIndexOf('/');
    if (slash < 0) {
        return QString();
    }
    return slash == 0 ? QString("/") : folder.left(slash);
}

}  // namespace zelvo::app
