// The gallery's rules: media store rows, the fast path's thumbnail records,
// the cache's limit, date groups, filters and the selection bar's text.
#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>

#include "app/screens/gallery_groups.h"
#include "app/screens/photos_screen.h"
#include "app/services/phone_content/media_store.h"
#include "app/services/phone_content/thumbnail_cache.h"
#include "tests/app/hostile_images.h"

namespace zelvo::app {

class ThumbnailCacheProbe {
  public:
    static void store(ThumbnailCache& c, qint64 id, Thumbnail t) { c.store(id, std::move(t)); }
};

namespace {

using test::encodedImage;
using test::jpegDeclaring;

QByteArray jpegLike(int size) {
    QByteArray b(size, 'x');
    b[0] = char(0xFF);
    b[1] = char(0xD8);
    return b;
}

TEST(MediaRows, ReadsEveryColumnAndSortsNewestFirst) {
    const QString text =
        "Row: 0 _id=1000, media_type=1, _size=2301, datetaken=1773662400000, "
        "date_added=1773662000, duration=NULL, _data=/storage/emulated/0/DCIM/a.jpg\n"
        "Row: 1 _id=1001, media_type=3, _size=90000, datetaken=1773748800000, "
        "date_added=1773748000, duration=65499, _data=/storage/emulated/0/Movies/v, x.mp4\r\n"
        "Row: 2 _id=1002, media_type=1, _size=NULL, datetaken=NULL, date_added=1700000000, "
        "duration=NULL, _data=/storage/emulated/0/DCIM/it's \"q\".jpg\n";
    const QList<MediaItem> items = readMediaRows(text);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].id, 1001);
    EXPECT_TRUE(items[0].isVideo);
    EXPECT_EQ(items[0].size, 90000);
    EXPECT_EQ(items[0].durationMs, 65499);
    EXPECT_EQ(items[0].path, "/storage/emulated/0/Movies/v, x.mp4");
    EXPECT_EQ(items[0].date.toMSecsSinceEpoch(), 1773748800000);
    EXPECT_EQ(items[1].id, 1000);
    EXPECT_FALSE(items[1].isVideo);
    EXPECT_EQ(items[1].durationMs, 0);
    // No date taken: the date added, in seconds.
    EXPECT_EQ(items[2].date.toMSecsSinceEpoch(), 1700000000000);
    EXPECT_EQ(items[2].size, 0);
    EXPECT_EQ(items[2].path, "/storage/emulated/0/DCIM/it's \"q\".jpg");
}

TEST(MediaRows, SkipsRowsThatCannotBeTrusted) {
    const char* const bad[] = {
        // a column missing
        "Row: 0 _id=1, media_type=1, _size=10, datetaken=5, duration=NULL, _data=/a.jpg",
        // an id that is not a number, or does not fit
        "Row: 0 _id=x1, media_type=1, _size=10, datetaken=5, date_added=5, duration=NULL, "
        "_data=/a.jpg",
        "Row: 0 _id=99999999999999999999999, media_type=1, _size=10, datetaken=5, date_added=5, "
        "duration=NULL, _data=/a.jpg",
        // a size that is not a word
        "Row: 0 _id=1, media_type=1, _size=-3, datetaken=5, date_added=5, duration=NULL, "
        "_data=/a.jpg",
        // no path
        "Row: 0 _id=1, media_type=1, _size=3, datetaken=5, date_added=5, duration=NULL, _data=",
        "No result found.",
        "",
    };
    for (const char* line : bad) {
        EXPECT_TRUE(readMediaRows(line).isEmpty()) << line;
    }
    // A name with a line feed: the row's path would be cut short, so the row
    // goes; the next row is read as usual.
    const QString split =
        "Row: 0 _id=1, media_type=1, _size=3, datetaken=5, date_added=5, duration=NULL, "
        "_data=/sdcard/DCIM/a\nb.jpg\n"
        "Row: 1 _id=2, media_type=1, _size=abc, datetaken=5, date_added=5, duration=NULL, "
        "_data=/sdcard/DCIM/c.jpg\n";
    const QList<MediaItem> items = readMediaRows(split);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].id, 2);
    EXPECT_EQ(items[0].size, 0);  // not a number: 0
}

TEST(MediaRows, DurationText) {
    const std::pair<qint64, const char*> cases[] = {
        {0, "00:00"},     {499, "00:00"},     {500, "00:01"},      {65499, "01:05"},
        {59500, "01:00"}, {3600000, "60:00"}, {6000000, "100:00"},
    };
    for (const auto& [ms, text] : cases) {
        MediaItem m;
        m.durationMs = ms;
        EXPECT_EQ(m.durationText(), text) << ms;
    }
}

TEST(ThumbnailRecords, ByteExactVectors) {
    const QByteArray a = jpegLike(101);
    QByteArray png = jpegLike(200);
    png[0] = char(0x89);
    png[1] = 'P';
    const QSet<qint64> batch{7, 8, 9, 10};
    // Two good records, then one too small, one not an image, one of another id.
    QByteArray out = "7 101\n" + a + "8 200\n" + png + "9 100\n" + jpegLike(100) + "10 150\n" +
                     QByteArray(150, 'z') + "11 101\n" + a;
    auto records = readThumbnailRecords(out, batch);
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].first, 7);
    EXPECT_EQ(records[0].second, a);
    EXPECT_EQ(records[1].first, 8);
    EXPECT_EQ(records[1].second, png);

    // Reading stops at a record cut short and at a header that is not two numbers.
    EXPECT_TRUE(readThumbnailRecords("7 102\n" + a, batch).isEmpty());
    EXPECT_EQ(readThumbnailRecords("7 101\n" + a + "8 x\n" + a, batch).size(), 1);
    EXPECT_EQ(readThumbnailRecords("7 101\n" + a + "8 -5\n" + a, batch).size(), 1);
    EXPECT_EQ(readThumbnailRecords("7 101\n" + a + "8 101", batch).size(), 1);
    EXPECT_EQ(readThumbnailRecords(" 7 101 \n" + a, batch).size(), 1);  // trimmed header
    EXPECT_TRUE(readThumbnailRecords(QByteArray(1000, '7'), batch).isEmpty());
    EXPECT_TRUE(readThumbnailRecords({}, batch).isEmpty());
}

TEST(ThumbnailRecords, ImageSignatures) {
    EXPECT_TRUE(looksLikeImage(QByteArray::fromHex("ffd8ff")));
    EXPECT_TRUE(looksLikeImage(QByteArray::fromHex("89504e47")));
    EXPECT_TRUE(looksLikeImage("RIFF....WEBP"));
    EXPECT_FALSE(looksLikeImage("GIF89a"));
    EXPECT_FALSE(looksLikeImage(QByteArray::fromHex("ff")));
    EXPECT_FALSE(looksLikeImage({}));
}

TEST(ThumbnailDecode, DecodesStraightToTheCellAndRefusesAbsurdSizes) {
    const int side = ThumbnailCache::kSide;
    const struct {
        const char* what;
        QByteArray bytes;
        QSize expected;  // empty: nothing
    } cases[] = {
        {"phone thumbnail", encodedImage({320, 240}, "JPEG"), {side, side}},
        {"small, not enlarged", encodedImage({100, 80}, "PNG"), {80, 80}},
        {"camera photo", encodedImage({4000, 3000}, "JPEG"), {side, side}},
        {"panorama", encodedImage({6000, 300}, "JPEG"), {side, side}},
        {"declares 11000 x 11000", jpegDeclaring({11000, 11000}), {}},
        {"declares 30000 x 1000", jpegDeclaring({30000, 1000}), {}},
        {"no picture", QByteArray(400, 't'), {}},
    };
    for (const auto& c : cases) {
        const Thumbnail picture = decodeThumbnail(c.bytes, side);
        if (c.expected.isEmpty()) {
            EXPECT_EQ(picture, std::nullopt) << c.what;
        } else {
            ASSERT_TRUE(picture.has_value()) << c.what;
            EXPECT_EQ(picture->size(), c.expected) << c.what;
        }
    }
    // The same fixture declaring a plain size decodes: the refusal is the size's.
    const Thumbnail plain = decodeThumbnail(jpegDeclaring({64, 64}), side);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->size(), QSize(64, 64));
}

TEST(ThumbnailCacheLimit, BoundsThePicturesKeptInBytes) {
    ThumbnailCache cache("ZSIM");
    QImage cell(ThumbnailCache::kSide, ThumbnailCache::kSide, QImage::Format_RGB32);
    cell.fill(Qt::gray);
    const qint64 each = cell.sizeInBytes();
    const qint64 stored = 2 * ThumbnailCache::kMaxKeptBytes / each;
    for (qint64 id = 1; id <= stored; ++id) {
        ThumbnailCacheProbe::store(cache, id, cell);
        ASSERT_LE(cache.keptBytes(), ThumbnailCache::kMaxKeptBytes) << id;
    }
    EXPECT_EQ(cache.keptBytes(), cache.size() * each);
    EXPECT_GT(cache.keptBytes(), ThumbnailCache::kMaxKeptBytes - each);
    EXPECT_TRUE(cache.has(stored));
    EXPECT_FALSE(cache.has(1));
    // Storing again replaces: the bytes are counted once.
    ThumbnailCacheProbe::store(cache, stored, cell);
    EXPECT_EQ(cache.keptBytes(), cache.size() * each);
}

TEST(ThumbnailCacheLimit, KeepsTheNewest1500AndAnswersKeptNothingsAtOnce) {
    ThumbnailCache cache("ZSIM");
    QSignalSpy ready(&cache, &ThumbnailCache::ready);
    QImage small(8, 8, QImage::Format_RGB32);
    small.fill(Qt::gray);
    for (qint64 id = 1; id <= 1600; ++id) {
        ThumbnailCacheProbe::store(cache, id, id == 1550 ? Thumbnail() : Thumbnail(small));
    }
    EXPECT_EQ(cache.size(), ThumbnailCache::kCapacity);
    EXPECT_EQ(ready.size(), 1600);
    EXPECT_FALSE(cache.has(100));  // the oldest left
    EXPECT_TRUE(cache.has(101));
    EXPECT_TRUE(cache.has(1600));
    // A kept "no thumbnail" answers at once and is not asked again.
    MediaItem m;
    m.id = 1550;
    const auto answer = cache.request(m);
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->has_value());
    EXPECT_FALSE(cache.pending(1550));
    // An unknown one is queued once, and forgetting drops it.
    m.id = 5;
    EXPECT_FALSE(cache.request(m).has_value());
    EXPECT_FALSE(cache.request(m).has_value());
    EXPECT_TRUE(cache.pending(5));
    cache.forget(5);
    EXPECT_FALSE(cache.pending(5));
}

TEST(GalleryGroups, LabelsByCalendarDay) {
    const QDate today(2026, 12, 16);
    const struct {
        QDate taken;
        const char* label;
    } cases[] = {
        {today, "Hoy"},
        {today.addDays(1), "Hoy"},  // a clock ahead of the PC
        {today.addDays(-1), "Ayer"},
        {today.addDays(-2), "Esta semana"},
        {today.addDays(-6), "Esta semana"},
        {today.addDays(-7), "Diciembre 2026"},
        {QDate(2026, 3, 2), "Marzo 2026"},
        {QDate(2025, 9, 30), "Septiembre 2025"},
        {QDate(2026, 1, 1), "Enero 2026"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(groupLabel(c.taken, today), c.label) << c.taken.toString().toStdString();
    }
    // Yesterday at 23:59 is "Ayer" at 00:01 today; across a clock change too.
    const QDateTime justAfterMidnight(QDate(2026, 3, 30), QTime(0, 1));
    const QDateTime lastNight(QDate(2026, 3, 29), QTime(23, 59));
    EXPECT_EQ(groupLabel(lastNight.date(), justAfterMidnight.date()), "Ayer");
    EXPECT_EQ(groupLabel(QDate(2026, 3, 23), QDate(2026, 3, 30)), "Marzo 2026");
}

TEST(GalleryGroups, FiltersAndRuns) {
    const QDate today(2026, 12, 16);
    const auto item = [&](qint64 id, int daysAgo, bool video, const QString& path) {
        MediaItem m;
        m.id = id;
        m.isVideo = video;
        m.path = path;
        m.date = QDateTime(today.addDays(-daysAgo), QTime(12, 0));
        return m;
    };
    const QList<MediaItem> items = {
        item(1, 0, false, "/sdcard/DCIM/Camera/a.jpg"),
        item(2, 0, false, "/sdcard/Pictures/Screenshots/Screenshot_1.png"),
        item(3, 1, true, "/sdcard/Movies/v.mp4"),
        item(4, 1, true, "/sdcard/Movies/SCREENSHOT-rec.mp4"),
        item(5, 3, false, "/sdcard/DCIM/b.jpg"),
        item(6, 300, false, "/sdcard/DCIM/c.jpg"),
    };
    const auto ids = [&](GalleryFilter f) {
        QList<qint64> out;
        QStringList labels;
        for (const MediaGroup& g : groupMedia(items, f, today)) {
            labels << g.label;
            for (const MediaItem& m : g.items) {
                out << m.id;
            }
        }
        return std::pair(out, labels);
    };
    EXPECT_EQ(ids(GalleryFilter::all).first, (QList<qint64>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(ids(GalleryFilter::all).second,
              (QStringList{"Hoy", "Ayer", "Esta semana", "Febrero 2026"}));
    EXPECT_EQ(ids(GalleryFilter::photos).first, (QList<qint64>{1, 5, 6}));
    EXPECT_EQ(ids(GalleryFilter::videos).first, (QList<qint64>{3, 4}));
    EXPECT_EQ(ids(GalleryFilter::screenshots).first, (QList<qint64>{2, 4}));
    EXPECT_EQ(ids(GalleryFilter::screenshots).second, (QStringList{"Hoy", "Ayer"}));
}

TEST(GalleryGroups, SelectionText) {
    EXPECT_EQ(selectionText(1, 512), "1 seleccionado · 512 B");
    EXPECT_EQ(selectionText(3, 3 * 1024 * 1024 / 2), "3 seleccionados · 1,5 MB");
}

}  // namespace
}  // namespace zelvo::app
