#pragma once

#include <QByteArrayView>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace zelvo::app {

// One row of a folder listing, on the phone or on the PC.
struct FolderEntry {
    QString path;  // full path; a phone path keeps bytes that are not UTF-8 (phone_text.h)
    QString name;  // the last segment of path (shown through readableName)
    bool folder = false;
    qint64 size = 0;    // bytes; 0 for folders
    bool link = false;  // a symbolic link on the PC (shown as one; its target's type and size)
    friend bool operator==(const FolderEntry&, const FolderEntry&) = default;
};

// A listing, or nothing when the folder could not be read (an empty list is
// an empty folder).
using Listing = std::optional<QList<FolderEntry>>;

// The phone's shared storage.
struct StorageSpace {
    qint64 free = 0;
    qint64 total = 0;
    friend bool operator==(const StorageSpace&, const StorageSpace&) = default;
};

// Folders first, then by lower-cased name.
void sortEntries(QList<FolderEntry>& entries);

// The phone shell command that lists `folder` (quoted): one line per
// visible child, "TYPE|SIZE|./NAME", links followed, then "fin|STATUS".
QString phoneListCommand(const QString& folder);

// More entries than a person can go through are not kept: the listing says
// the folder has more instead.
constexpr qsizetype kMaxListedEntries = 100000;

// What the phone answered to phoneListCommand, read. A line that does not
// start a record continues the name before it (a name may hold a line feed).
// Example output:
//   directory|4096|./DCIM
//   regular file|52133|./informe|final.pdf
//   regular file|8|./dos
//   líneas
//   fin|0
struct PhoneListOutput {
    bool complete = false;       // the "fin|" line came: the command ran to its end
    int status = -1;             // the find's exit status from that line
    QList<FolderEntry> entries;  // sorted, at most `cap`
    bool more = false;           // the folder had more entries than `cap`
};
PhoneListOutput readPhoneListing(QByteArrayView output, const QString& folder,
                                 qsizetype cap = kMaxListedEntries);

// The free and total bytes from `df -k PATH`'s answer: the last line's
// fields 3 and 1, in KiB. Example last line:
//   /dev/fuse  115249236 8130936 107118300   8% /storage/emulated
std::optional<StorageSpace> readDiskFree(const QString& output);

// A phone folder's children as the Files screen shows them.
struct PhoneFolder {
    QList<FolderEntry> entries;
    bool more = false;  // cut at kMaxListedEntries
};

// The children of a phone folder, or nothing when it cannot be read. The
// answer is read on a worker thread: a listing runs to millions of lines.
QCoro::Task<std::optional<PhoneFolder>> listPhoneFolder(QString serial, QString folder);
// Free and total bytes of the phone's shared storage, or nothing.
QCoro::Task<std::optional<StorageSpace>> phoneStorage(QString serial);

// The places at the top of the PC pane: "/", the home folder and the mounted
// volumes, each once.
QStringList pcPlaces();
// The PC folder's children, not following links, without hidden names and
// "desktop.ini"; "" lists pcPlaces(). Nothing on a file-system error.
Listing listPcFolder(const QString& folder);
// The folder one level up: "" (the places) from a place or from "/"-paths'
// top; nothing from the places themselves.
std::optional<QString> pcParent(const QString& folder, const QStringList& places);

}  // namespace zelvo::app
