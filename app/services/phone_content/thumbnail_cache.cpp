#include "app/services/phone_content/thumbnail_cache.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QImageReader>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <chrono>
#include <vector>

#include "app/services/adb.h"

namespace zelvo::app {

namespace {

constexpr auto kGather = std::chrono::milliseconds(40);
constexpr auto kReadLimit = std::chrono::seconds(40);
// A record's header is an id and a size: never this long.
constexpr qsizetype kMaxHeader = 48;
constexpr qsizetype kMinBytes = 101;
// Everything one fast-path command may write.
constexpr qint64 kFastPathCap = 16 * 1024 * 1024;

// `adb exec-out COMMAND`: the bytes it wrote within the limit and the cap,
// and whether that was all of them.
struct ExecOutput {
    QByteArray bytes;
    bool whole = false;
};

QCoro::Task<ExecOutput> execOut(QString serial, QString command, qint64 cap) {
    const QStringList args{"-s", serial, "exec-out", command};
    const QByteArray noInput;
    const Adb::RunResult r = co_await Adb::run(args, kReadLimit, noInput, cap);
    co_return ExecOutput{r.output, r.finished};
}

// What one decode may allocate: a picture of kMaxThumbnailPixels.
constexpr int kDecodeAllocationMiB = 4 * kMaxThumbnailPixels / (1024 * 1024) + 1;

bool acceptable(const QByteArray& bytes) {
    return bytes.size() >= kMinBytes && bytes.size() <= ThumbnailCache::kMaxBytes &&
           looksLikeImage(bytes);
}

qint64 cost(const Thumbnail& thumbnail) {
    return thumbnail ? thumbnail->sizeInBytes() : 0;
}

}  // namespace

Thumbnail decodeThumbnail(const QByteArray& bytes, int side) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QImageReader reader(&buffer);
    const QSize declared = reader.size();
    if (declared.isEmpty() ||
        qint64(declared.width()) * qint64(declared.height()) > kMaxThumbnailPixels) {
        return std::nullopt;
    }
    // Scaled so the shorter side fits `side`; a JPEG decodes at 1/2, 1/4 or
    // 1/8 of its size on the way there.
    const double scale =
        std::min(1.0, double(side) / std::min(declared.width(), declared.height()));
    const QSize scaled(std::max(1, qRound(declared.width() * scale)),
                       std::max(1, qRound(declared.height() * scale)));
    const int square = std::min(scaled.width(), scaled.height());
    reader.setScaledSize(scaled);
    reader.setScaledClipRect(
        QRect((scaled.width() - square) / 2, (scaled.height() - square) / 2, square, square));
    reader.setAllocationLimit(kDecodeAllocationMiB);
    QImage picture = reader.read();
    if (picture.isNull()) {
        return std::nullopt;
    }
    return picture;
}

bool looksLikeImage(const QByteArray& b) {
    if (b.size() < 2) {
        return false;
    }
    const auto first = static_cast<unsigned char>(b[0]);
    const auto second = static_cast<unsigned char>(b[1]);
    return (first == 0xFF && second == 0xD8) || (first == 0x89 && second == 0x50) ||
           (first == 0x52 && second == 0x49);
}

QList<std::pair<qint64, QByteArray>> readThumbnailRecords(const QByteArray& output,
                                                          const QSet<qint64>& batch) {
    QList<std::pair<qint64, QByteArray>> out;
    qsizetype at = 0;
    while (at < output.size()) {
        const qsizetype end = output.indexOf('\n', at);
        if (end < 0 || end - at > kMaxHeader) {
            break;
        }
        const QList<QByteArray> parts = output.mid(at, end - at).trimmed().split(' ');
        bool idOk = false;
        bool sizeOk = false;
        const qint64 id = parts.size() == 2 ? parts[0].toLongLong(&idOk) : 0;
        const qint64 size = parts.size() == 2 ? parts[1].toLongLong(&sizeOk) : 0;
        const qsizetype start = end + 1;
        if (!idOk || !sizeOk || size < 0 || size > output.size() - start) {
            break;
        }
        const QByteArray content = output.mid(start, static_cast<qsizetype>(size));
        at = start + static_cast<qsizetype>(size);
        if (batch.contains(id) && acceptable(content)) {
            out.append({id, content});
        }
    }
    return out;
}

ThumbnailCache::ThumbnailCache(QString serial, QObject* parent)
    : QObject(parent), serial_(std::move(serial)) {
    decoder_.setMaxThreadCount(1);
}

ThumbnailCache::~ThumbnailCache() {
    decoder_.clear();
    decoder_.waitForDone();
}

bool ThumbnailCache::pending(qint64 id) const {
    return std::any_of(pending_.begin(), pending_.end(),
                       [id](const MediaItem& m) { return m.id == id; });
}

std::optional<Thumbnail> ThumbnailCache::request(const MediaItem& item) {
    if (const auto kept = cache_.constFind(item.id); kept != cache_.constEnd()) {
        return *kept;
    }
    if (!pending(item.id)) {
        pending_.append(item);
    }
    if (!working_ && !scheduled_) {
        scheduled_ = true;
        QTimer::singleShot(0, this, [this] {
            scheduled_ = false;
            work();
        });
    }
    return std::nullopt;
}

void ThumbnailCache::forget(qint64 id) {
    pending_.removeIf([id](const MediaItem& m) { return m.id == id; });
}

void ThumbnailCache::store(qint64 id, Thumbnail thumbnail) {
    if (const auto kept = cache_.constFind(id); kept != cache_.constEnd()) {
        keptBytes_ -= cost(*kept);
    } else {
        order_.push_back(id);
    }
    keptBytes_ += cost(thumbnail);
    cache_.insert(id, std::move(thumbnail));
    while (order_.size() > 1 && (cache_.size() > kCapacity || keptBytes_ > kMaxKeptBytes)) {
        keptBytes_ -= cost(cache_.take(order_.front()));
        order_.pop_front();
    }
    emit ready(id);
}

QCoro::Task<QSet<qint64>> ThumbnailCache::keep(std::function<Fetched()> read) {
    QPointer<ThumbnailCache> self(this);
    QFuture<QList<std::pair<qint64, Thumbnail>>> decoding =
        QtConcurrent::run(&decoder_, [read = std::move(read)] {
            QList<std::pair<qint64, Thumbnail>> out;
            for (const auto& [id, bytes] : read()) {
                out.append({id, acceptable(bytes) ? decodeThumbnail(bytes, kSide) : std::nullopt});
            }
            return out;
        });
    QList<std::pair<qint64, Thumbnail>> decoded = co_await decoding;
    QSet<qint64> stored;
    if (!self) {
        co_return stored;
    }
    for (auto& [id, thumbnail] : decoded) {
        stored.insert(id);
        store(id, std::move(thumbnail));
    }
    co_return stored;
}

QCoro::Task<> ThumbnailCache::work() {
    if (working_) {
        co_return;
    }
    working_ = true;
    QPointer<ThumbnailCache> self(this);
    while (!pending_.isEmpty()) {
        co_await QCoro::sleepFor(kGather);  // requests of a fast scroll gather
        if (!self) {
            co_return;
        }
        if (pending_.isEmpty()) {
            break;
        }
        // The newest requests are the cells on screen now.
        const qsizetype take = pending_.size() <= kBatch ? pending_.size() : kBatch;
        const QList<MediaItem> batch = pending_.mid(pending_.size() - take);
        pending_.remove(pending_.size() - take, take);

        const QSet<qint64> served = co_await readThumbnailFiles(batch);
        if (!self) {
            co_return;
        }
        QList<MediaItem> rest;
        for (const MediaItem& m : batch) {
            if (!served.contains(m.id)) {
                rest.append(m);
            }
        }
        for (qsizetype first = 0; first < rest.size(); first += kParallelReads) {
            // Tasks start at once: the group's reads run side by side.
            std::vector<QCoro::Task<QByteArray>> reads;
            const qsizetype last = std::min(first + kParallelReads, rest.size());
            for (qsizetype i = first; i < last; ++i) {
                reads.push_back(readFromMediaStore(rest[i]));
            }
            QList<std::pair<qint64, QByteArray>> fetched;
            for (qsizetype i = first; i < last; ++i) {
                fetched.append({rest[i].id, co_await reads[static_cast<size_t>(i - first)]});
                if (!self) {
                    co_return;
                }
            }
            std::function<Fetched()> read = [fetched = std::move(fetched)] { return fetched; };
            co_await keep(std::move(read));
            if (!self) {
                co_return;
            }
        }
    }
    working_ = false;
}

QCoro::Task<QSet<qint64>> ThumbnailCache::readThumbnailFiles(QList<MediaItem> batch) {
    // Only media ids (numbers) go into the command.
    QString command =
        R"sh(f(){ if [ -s "$2" ]; then echo "$1 $(stat -c %s "$2")"; cat "$2"; fi; }; )sh";
    QSet<qint64> ids;
    for (const MediaItem& m : batch) {
        command += QStringLiteral("f %1 /sdcard/%2/.thumbnails/%1.jpg; ")
                       .arg(m.id)
                       .arg(m.isVideo ? "Movies" : "Pictures");
        ids.insert(m.id);
    }
    QPointer<ThumbnailCache> self(this);
    // Records cut short by the limit or the cap end the reading; theirs and
    // the rest go to the media store.
    const ExecOutput out = co_await execOut(serial_, command, kFastPathCap);
    if (!self) {
        co_return {};
    }
    // Read in the decoder's thread too: the records are copies of megabytes.
    // Named, not a temporary of the co_await: the compiler mishandles those.
    std::function<Fetched()> read = [output = out.bytes, ids] {
        return readThumbnailRecords(output, ids);
    };
    const QSet<qint64> served = co_await keep(std::move(read));
    co_return served;
}

QCoro::Task<QByteArray> ThumbnailCache::readFromMediaStore(MediaItem item) {
    const QString command = QStringLiteral(
                                "content read --uri content://media/external/%1/media/%2/thumbnail "
                                "2>/dev/null")
                                .arg(item.isVideo ? "video" : "images")
                                .arg(item.id);
    // A thumbnail cut short by the cap (too large) or the time limit is none.
    const ExecOutput out = co_await execOut(serial_, command, kMaxBytes);
    co_return out.whole ? out.bytes : QByteArray();
}

}  // namespace zelvo::app
