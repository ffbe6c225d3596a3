// What the phone's media store prints for `content query`, and what the
// thumbnail fast path reads back: media rows and thumbnail records. The first
// byte chooses which. Whatever arrives, every row kept has a non-negative id,
// size and duration and a path on one line, and every record kept is an image
// of an id asked for, within the size limits.
#include <QByteArray>
#include <QSet>
#include <QString>
#include <cstdint>

#include "app/services/phone_content/media_store.h"
#include "app/services/phone_content/thumbnail_cache.h"
#include "tests/fuzz/fuzz_support.h"

using namespace zelvo::app;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1),
                           static_cast<qsizetype>(size - 1));
    if (data[0] % 2 == 0) {
        const QList<MediaItem> items = readMediaRows(QString::fromUtf8(bytes));
        for (qsizetype i = 0; i < items.size(); ++i) {
            const MediaItem& m = items[i];
            zelvo::fuzz::check(m.id >= 0 && m.size >= 0 && m.durationMs >= 0);
            zelvo::fuzz::check(!m.path.isEmpty() && !m.path.contains('\n'));
            zelvo::fuzz::check(!m.durationText().isEmpty());
            zelvo::fuzz::check(i == 0 || items[i - 1].date >= m.date);
        }
    } else {
        const QSet<qint64> batch{1, 2, 3, 1000, 1001};
        for (const auto& [id, content] : readThumbnailRecords(bytes, batch)) {
            zelvo::fuzz::check(batch.contains(id));
            zelvo::fuzz::check(content.size() > 100 && content.size() <= ThumbnailCache::kMaxBytes);
            zelvo::fuzz::check(looksLikeImage(content));
        }
    }
    return 0;
}
