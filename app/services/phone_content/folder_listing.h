#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace zelvo::app {

// One row of a folder listing, on the phone or on the PC.
struct FolderEntry {
    QString path;  // full path
    QString name;  // what the row shows
    bool folder = false;
    qint64 size = 0;  // bytes; 0 for folders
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

// What the phone answered to phoneListCommand, read. Example output:
//   directory|4096|./DCIM
//   regular file|52133|./informe|final.pdf
//   fin|0
struct PhoneListOutput {
    bool complete = false;       // the "fin|" line came: the command ran to its end
    int status = -1;             // the find's exit status from that line
    QList<FolderEntry> entries;  // sorted
};
PhoneListOutput readPhoneListing(const QString& output, const QString& folder);

// The free and total bytes from `df -k PATH`'s answer: the last line's
// fields 3 and 1, in KiB. Example last line:
//   /dev/fuse  115249236 8130936 107118300   8% /storage/emulated
std::optional<StorageSpace> readDiskFree(const QString& output);

// The children of a phone folder, or nothing when it cannot be read.
QCoro::Task<Listing> listPhoneFolder(QString serial, QString folder);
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
