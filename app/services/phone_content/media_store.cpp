#include "app/services/phone_content/media_store.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "app/services/adb.h"

namespace zelvo::app {

namespace {

// A listing of tens of thousands of rows is several megabytes.
constexpr qint64 kListingCap = 64 * 1024 * 1024;

// The last millisecond of year 9999: later dates are not dates.
constexpr qint64 kLastMs = 253402300799999;

const char* const kQuery =
    "content query --uri content://media/external/file --projection "
    "_id:media_type:_size:datetaken:date_added:duration:_data --where \"media_type=1 OR "
    "media_type=3\"";

qint64 numberOr(const QString& text, qint64 fallback) {
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    return ok ? n : fallback;
}

}  // namespace

QString MediaItem::durationText() const {
    const qint64 seconds =
        std::llround(static_cast<double>(std::max<qint64>(durationMs, 0)) / 1000);
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QChar('0'))
        .arg(seconds % 60, 2, 10, QChar('0'));
}

QList<MediaItem> readMediaRows(const QString& text) {
    static const QRegularExpression row(
        R"(^Row: \d+ _id=(\d+), media_type=(\d), _size=(\w+), datetaken=(\w+), )"
        R"(date_added=(\w+), duration=(\w+), _data=(.+)$)");
    const QStringList lines = text.split('\n');
    QList<MediaItem> items;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        const QRegularExpressionMatch m = row.match(line);
        if (!m.hasMatch()) {
            continue;
        }
        // The next line neither a row nor the end: this row's path went on there.
        const bool continued = i + 1 < lines.size() && !lines[i + 1].trimmed().isEmpty() &&
                               !lines[i + 1].startsWith("Row: ");
        const qint64 id = numberOr(m.captured(1), -1);
        if (continued || id < 0) {
            continue;
        }
        MediaItem item;
        item.id = id;
        item.isVideo = m.captured(2) == "3";
        item.size = std::max<qint64>(numberOr(m.captured(3), 0), 0);
        qint64 ms = numberOr(m.captured(4), 0);
        if (ms < 1 || ms > kLastMs) {
            const qint64 added = numberOr(m.captured(5), 0);
            ms = added > 0 && added <= kLastMs / 1000 ? added * 1000 : 0;
        }
        item.date = QDateTime::fromMSecsSinceEpoch(ms);
        item.durationMs = std::max<qint64>(numberOr(m.captured(6), 0), 0);
        item.path = m.captured(7);
        items.append(std::move(item));
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const MediaItem& a, const MediaItem& b) { return a.date > b.date; });
    return items;
}

QCoro::Task<std::optional<QList<MediaItem>>> listMedia(QString serial) {
    const QStringList args{"-s", serial, "shell", kQuery};
    const QByteArray noInput;
    const Adb::RunResult r =
        co_await Adb::run(args, std::chrono::seconds(60), noInput, kListingCap);
    const QString out = r.finished ? QString::fromUtf8(r.output) : QString();
    if (!out.contains("Row:") && !out.contains("No result")) {
        co_return std::nullopt;
    }
    co_return readMediaRows(out);
}

}  // namespace zelvo::app
