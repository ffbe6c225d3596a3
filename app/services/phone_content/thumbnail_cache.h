#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <deque>
#include <functional>
#include <optional>

#include "app/services/phone_content/media_store.h"

namespace zelvo::app {

// A thumbnail ready to paint: the phone's picture decoded to at most a
// cell's size, or nothing when the phone has none for that item (or gave
// something that is no picture, or an absurd one).
using Thumbnail = std::optional<QImage>;

// Decodes thumbnail bytes (JPEG, PNG or WebP) straight to the middle square
// a cell shows, at most `side` × `side` and never enlarged. The size the
// bytes declare is read first: nothing when it is missing or over
// kMaxThumbnailPixels (no thumbnail is that large; a hostile phone's would
// cost hundreds of megabytes), or when the bytes do not decode.
Thumbnail decodeThumbnail(const QByteArray& bytes, int side);
inline constexpr qint64 kMaxThumbnailPixels = 24'000'000;

// Whether bytes start like a JPEG, a PNG or a RIFF (WebP) file.
bool looksLikeImage(const QByteArray& bytes);

// The records of the fast path's output: each is a header line "ID SIZE\n"
// followed by exactly SIZE bytes of that file. Reading stops at a header
// without two numbers or at content that runs past the end (the read was cut
// short); records of ids not in `batch`, under 101 bytes, over the size limit
// or not an image are skipped. Written by hand: the format is the one the
// command of ThumbnailCache builds.
//   "1001 2301\n" <2301 bytes of JPEG> "1007 4410\n" <4410 bytes> ...
QList<std::pair<qint64, QByteArray>> readThumbnailRecords(const QByteArray& output,
                                                          const QSet<qint64>& batch);

// One phone's thumbnails: fetched from the phone on request, newest requests
// first, decoded to the size of a cell off the GUI thread, and kept (at most
// kCapacity answers and kMaxKeptBytes of pictures, the oldest stored leaving
// first). A thumbnail the phone could not give is kept as nothing, so it is
// not asked again. One fetch loop per phone: it gathers requests for 40 ms, takes at
// most kBatch of the newest, reads the thumbnail files the phone keeps for
// all of them with one command, then asks the media store for the rest, six
// at once. Only media ids reach the phone's shell, never a file name.
class ThumbnailCache : public QObject {
    Q_OBJECT
  public:
    static constexpr int kCapacity = 1500;
    static constexpr qint64 kMaxKeptBytes = 48 * 1024 * 1024;
    // The side pictures are decoded to: a gallery cell's largest.
    static constexpr int kSide = 140;
    static constexpr int kBatch = 24;
    static constexpr int kParallelReads = 6;
    // A thumbnail larger than this is not a thumbnail: it is skipped.
    static constexpr qint64 kMaxBytes = 4 * 1024 * 1024;

    explicit ThumbnailCache(QString serial, QObject* parent = nullptr);
    ~ThumbnailCache() override;

    const QString& serial() const { return serial_; }
    // Whether an answer is kept for `id` (possibly nothing).
    bool has(qint64 id) const { return cache_.contains(id); }
    // The kept answer; nothing when none is kept or the phone has none.
    Thumbnail cached(qint64 id) const { return cache_.value(id); }
    int size() const { return static_cast<int>(cache_.size()); }
    // The bytes of the pictures kept.
    qint64 keptBytes() const { return keptBytes_; }
    bool pending(qint64 id) const;

    // Asks for the thumbnail of `item`. A kept answer is returned at once;
    // otherwise the request is queued (once per id) and `ready` follows.
    std::optional<Thumbnail> request(const MediaItem& item);
    // Drops a queued request (its cell left the screen): no `ready` for it.
    void forget(qint64 id);

  signals:
    // An answer for `id` was kept (see cached()).
    void ready(qint64 id);

  private:
    friend class ThumbnailCacheProbe;  // tests fill the cache directly

    QCoro::Task<> work();
    // The fast path: the ids of `batch` served from the phone's own
    // thumbnail files.
    QCoro::Task<QSet<qint64>> readThumbnailFiles(QList<MediaItem> batch);
    QCoro::Task<QByteArray> readFromMediaStore(MediaItem item);
    // Runs `read` (what the phone gave, by id) and the decodes in the
    // decoder's thread, then stores the pictures (bytes that are not
    // acceptable as nothing). The ids stored.
    using Fetched = QList<std::pair<qint64, QByteArray>>;
    QCoro::Task<QSet<qint64>> keep(std::function<Fetched()> read);
    void store(qint64 id, Thumbnail thumbnail);

    QString serial_;
    QHash<qint64, Thumbnail> cache_;
    std::deque<qint64> order_;  // ids of cache_, oldest stored first
    QList<MediaItem> pending_;  // in request order
    bool working_ = false;
    bool scheduled_ = false;
    qint64 keptBytes_ = 0;
    // One thread: decodes run one at a time, and a stop waits for the one
    // running (the queued ones are dropped).
    QThreadPool decoder_;
};

}  // namespace zelvo::app
