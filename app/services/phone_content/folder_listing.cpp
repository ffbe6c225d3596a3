#include "app/services/phone_content/folder_listing.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <system_error>

#include "app/services/adb.h"
#include "app/services/phone_text.h"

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

namespace {

// The line's name field when it starts a record: "TYPE|SIZE|./NAME".
std::optional<QByteArrayView> recordName(QByteArrayView line) {
    const qsizetype first = line.indexOf('|');
    const qsizetype second = first < 0 ? -1 : line.sliced(first + 1).indexOf('|');
    if (second < 0) {
        return std::nullopt;
    }
    const QByteArrayView name = line.sliced(first + 1 + second + 1);
    if (!name.startsWith("./")) {
        return std::nullopt;
    }
    return name.sliced(2);
}

// A record's entry, or nothing when its name is not a visible child's.
std::optional<FolderEntry> entryOf(QByteArrayView header, QByteArrayView name,
                                   const QString& folder) {
    const QString text = fromPhoneBytes(name);
    // A real name holds no "/" and is never "." or "..".
    if (text.isEmpty() || text.startsWith('.') || text.contains('/')) {
        return std::nullopt;
    }
    const qsizetype bar = header.indexOf('|');
    const QByteArrayView type = header.first(bar);
    const QByteArrayView size = header.sliced(bar + 1, header.sliced(bar + 1).indexOf('|'));
    FolderEntry e;
    e.name = text;
    e.path = childPath(folder, text);
    e.folder = type == "directory";
    e.size = e.folder ? 0 : std::max<qint64>(0, size.toLongLong());
    return e;
}

}  // namespace

PhoneListOutput readPhoneListing(QByteArrayView output, const QString& folder, qsizetype cap) {
    PhoneListOutput out;
    QByteArrayView header;  // the open record's first line
    QByteArray name;        // its name so far
    bool open = false;
    const auto close = [&] {
        if (!open) {
            return;
        }
        open = false;
        if (out.entries.size() >= cap) {
            out.more = true;
        } else if (auto e = entryOf(header, name, folder)) {
            out.entries.append(std::move(*e));
        }
    };
    qsizetype pos = 0;
    while (pos < output.size()) {
        qsizetype end = output.sliced(pos).indexOf('\n');
        end = end < 0 ? output.size() : pos + end;
        QByteArrayView line = output.sliced(pos, end - pos);
        pos = end + 1;
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (line.startsWith("fin|")) {
            close();
            bool ok = false;
            const int status = line.sliced(4).trimmed().toInt(&ok);
            out.complete = true;
            out.status = ok ? status : -1;
        } else if (const auto field = recordName(line)) {
            close();
            header = line;
            name = field->toByteArray();
            open = true;
        } else if (open) {
            name += '\n';
            name += line;
        }
    }
    close();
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

QCoro::Task<std::optional<PhoneFolder>> listPhoneFolder(QString serial, QString folder) {
    const QStringList args{"-s", serial, "shell", phoneListCommand(folder)};
    const QByteArray noInput;
    Adb::RunResult run = co_await Adb::run(args, std::chrono::seconds(30), noInput, kListingCap);
    if (!run.finished) {
        co_return std::nullopt;
    }
    // (Held in a variable: g++ 12 destroys a temporary inside a co_await
    // expression twice.)
    QFuture<PhoneListOutput> reading = QtConcurrent::run(
        [output = std::move(run.output), folder] { return readPhoneListing(output, folder); });
    PhoneListOutput read = co_await reading;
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
    co_return PhoneFolder{std::move(read.entries), read.more};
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
        entries.append({childPath(folder, name), name, isFolder,
                        sizeError ? 0 : static_cast<qint64>(size), it->is_symlink(typeError)});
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
