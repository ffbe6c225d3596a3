#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace zelvo::app {

// One photo or video of a phone's media store.
struct MediaItem {
    qint64 id = 0;  // the media store's row id
    qint64 size = 0;
    qint64 durationMs = 0;  // 0 for photos
    bool isVideo = false;
    QDateTime date;  // local time the picture was taken
    QString path;    // on the phone

    // "mm:ss" of the duration rounded to whole seconds; minutes may pass 99.
    QString durationText() const;
};

// The media store rows of `content query` (the projection of listMedia), newest
// first. A row whose id or type is not a number, that lacks a column, or whose
// path runs on to the next line (a name with a line feed: the path read would
// be cut short) is skipped; a size or duration that is not a number counts as
// 0, and a missing date taken falls back to the date added.
//   Row: 0 _id=1000, media_type=1, _size=2301, datetaken=1773662400000,
//        date_added=1773662400, duration=NULL, _data=/storage/emulated/0/DCIM/a.jpg
QList<MediaItem> readMediaRows(const QString& text);

// The phone's photos and videos, newest first; nothing when the phone did not
// answer with a listing.
QCoro::Task<std::optional<QList<MediaItem>>> listMedia(QString serial);

}  // namespace zelvo::app
