// The gallery of a phone with 5000 photos and videos, in one run on this
// machine (a simulated phone behind our own adb server):
//
//  1. Open: from asking for the media list to the first screen of cells all
//     showing their thumbnails; against the reference of the bare listing
//     command (`adb shell content query …`, what the phone itself costs).
//  2. Scroll from top to bottom, a page at a time, waiting on each page for
//     its thumbnails: the longest time the GUI thread's event loop did not
//     turn (wall and CPU); against the same meter on an idle event loop for
//     the same time (the machine's own noise).
//  3. Memory: the process's resident size before and after scrolling
//     everything (the thumbnail cache keeps at most 1500); against the
//     resident size of the listing alone.
//  4. Hostile thumbnails: a phone of 24 photos whose thumbnail files are
//     11000 × 11000 JPEGs (about 700 KB each). From asking for the list to
//     every cell done: the peak resident memory and the longest GUI stall;
//     against the same gallery with ordinary 320 × 240 thumbnails.
//
// Needs an X display:   xvfb-run -a bin/gallery_bench [items | bombs]
// ("bombs" runs part 4 alone).

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "app/screens/gallery_groups.h"
#include "app/screens/gallery_view.h"
#include "app/services/phone_content/media_store.h"
#include "app/services/phone_content/thumbnail_cache.h"
#include "bench/support/bench_report.h"
#include "tests/support/gui_stall_meter.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"

namespace {

using zelvo::bench::peakResidentKiB;
using zelvo::bench::residentKiB;
using namespace zelvo::app;

template <class Condition>
bool spinUntil(Condition done, std::chrono::seconds limit = std::chrono::seconds(60)) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > std::chrono::milliseconds(limit).count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        // What the program's own event loop does between turns.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

QByteArray jpeg(QSize size, int hue) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(hue, 150, 200));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return out;
}

bool write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool screenShown(const GalleryView& view, const ThumbnailCache& cache) {
    const QList<MediaCell*> cells = view.cells();
    return !cells.isEmpty() && std::all_of(cells.begin(), cells.end(), [&](MediaCell* c) {
        return c->hasPicture() || cache.has(c->item().id);
    });
}

// Part 4's thumbnail: a smooth 11000 × 11000 picture with fine stripes,
// written by a child process so its own half gigabyte is not counted here.
int makeBomb(const QString& path) {
    QImage image(11000, 11000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(x / 43, y / 43, ((x / 8 + y / 8) % 2) * 40 + 100);
    }
    return image.save(path, "JPEG", 30) ? 0 : 1;
}

struct Showing {
    long peakKiB = -1;
    qint64 stallMs = -1;
    double busyMs = -1;
    double ms = -1;
    int pictures = 0;
};

// Opens the gallery of `serial` in a fresh view and cache and waits until
// every cell is done (its picture, or known to have none).
std::optional<Showing> showGallery(const QString& serial, QWidget& window) {
    zelvo::bench::resetPeakResident();
    Showing s;
    QElapsedTimer t;
    t.start();
    ThumbnailCache cache(serial);
    GalleryView view([](const MediaItem&, bool) {}, &window);
    view.setGeometry(0, 0, 1000, 800);
    view.show();
    zelvo::test::GuiStallMeter meter;
    const auto list = QCoro::waitFor(listMedia(serial));
    if (!list)
        return std::nullopt;
    view.setGroups(groupMedia(*list, GalleryFilter::all, QDate::currentDate()), &cache);
    if (!spinUntil([&] { return screenShown(view, cache); }))
        return std::nullopt;
    s.ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    s.stallMs = meter.longestGapMs();
    s.busyMs = meter.longestBusyMs();
    s.peakKiB = peakResidentKiB();
    const QList<MediaCell*> cells = view.cells();
    s.pictures = static_cast<int>(
        std::count_if(cells.begin(), cells.end(), [](MediaCell* c) { return c->hasPicture(); }));
    return s;
}

int hostileThumbnails(zelvo::test::IsolatedAdbServer& adb, const char* self) {
    constexpr int kPhotos = 24;
    QTemporaryDir storage;
    const QByteArray photo = jpeg({640, 480}, 200);
    for (int i = 0; i < kPhotos; ++i) {
        if (!write(storage.filePath(QString("DCIM/Camera/IMG_%1.jpg").arg(i)), photo))
            return 1;
    }
    const QString bombPath = storage.filePath("bomb.jpg");
    if (QProcess::execute(QString::fromLocal8Bit(self), {"--make-bomb", bombPath}) != 0)
        return 1;
    QFile bombFile(bombPath);
    if (!bombFile.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bomb = bombFile.readAll();
    zelvo::test::PhoneSim::Options options;
    options.storage = storage.path().toStdString();
    zelvo::test::PhoneSim phone(adb, options);
    if (!phone.start())
        return 1;
    const QString serial = QString::fromStdString(phone.serial());
    const auto ids = [&] {
        QList<qint64> out;
        for (const MediaItem& m :
             readMediaRows(QString::fromStdString(phone
                                                      .shell("content query --uri "
                                                             "content://media/external/file "
                                                             "--projection "
                                                             "_id:media_type:_size:datetaken:date_"
                                                             "added:duration:_data")
                                                      .output)))
            out << m.id;
        return out;
    }();
    const auto thumbnails = [&](const QByteArray& bytes) {
        return std::all_of(ids.begin(), ids.end(), [&](qint64 id) {
            return write(storage.filePath(QString("Pictures/.thumbnails/%1.jpg").arg(id)), bytes);
        });
    };
    QWidget window;
    window.resize(1280, 800);
    window.show();
    spinUntil([&] { return window.isVisible(); });
    if (ids.size() != kPhotos || !thumbnails(jpeg({320, 240}, 120)))
        return 1;
    const auto ordinary = showGallery(serial, window);
    if (!ordinary || !thumbnails(bomb))
        return 1;
    const auto hostile = showGallery(serial, window);
    if (!hostile)
        return 1;
    std::printf(
        "24 thumbnails of 11000 x 11000 (%lld KB each)   peak %6ld KiB, longest stall %4lld ms "
        "wall %6.1f ms CPU, done in %6.0f ms, %d pictures shown\n",
        static_cast<long long>(bomb.size() / 1024), hostile->peakKiB,
        static_cast<long long>(hostile->stallMs), hostile->busyMs, hostile->ms, hostile->pictures);
    std::printf(
        "24 ordinary thumbnails (320 x 240)              peak %6ld KiB, longest stall %4lld ms "
        "wall %6.1f ms CPU, done in %6.0f ms, %d pictures shown\n",
        ordinary->peakKiB, static_cast<long long>(ordinary->stallMs), ordinary->busyMs,
        ordinary->ms, ordinary->pictures);
    char value[64];
    char reference[64];
    std::snprintf(value, sizeof value, "%ld MiB", hostile->peakKiB / 1024);
    std::snprintf(reference, sizeof reference, "ordinary %ld MiB", ordinary->peakKiB / 1024);
    zelvo::bench::printFigure({"gallery of 24 thumbnail bombs: peak memory", value, reference,
                               static_cast<double>(hostile->peakKiB) / 1024, "<= 200 MiB",
                               hostile->peakKiB <= 200 * 1024});
    std::snprintf(value, sizeof value, "%lld ms", static_cast<long long>(hostile->stallMs));
    std::snprintf(reference, sizeof reference, "ordinary %lld ms",
                  static_cast<long long>(ordinary->stallMs));
    zelvo::bench::printFigure({"gallery of 24 thumbnail bombs: longest GUI stall", value, reference,
                               static_cast<double>(hostile->stallMs), "<= 50 ms",
                               hostile->stallMs <= 50});
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--make-bomb") == 0)
        return makeBomb(QString::fromLocal8Bit(argv[2]));
    QApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "bombs") == 0) {
        zelvo::test::IsolatedAdbServer adb;
        return hostileThumbnails(adb, argv[0]);
    }
    const int count = argc > 1 ? std::max(100, std::atoi(argv[1])) : 5000;
    QTemporaryDir storage;
    // Photos of a camera (1600 × 1200) over the last months, most with the
    // phone's own thumbnail file, as a gallery that has been browsed on the phone.
    std::vector<QByteArray> photos;
    for (int i = 0; i < 8; ++i)
        photos.push_back(jpeg({1600, 1200}, i * 45));
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < count; ++i) {
        const QString path =
            storage.filePath(QString("DCIM/Camera/IMG_%1.jpg").arg(i, 5, 10, QChar('0')));
        if (!write(path, photos[static_cast<size_t>(i % 8)]))
            return 1;
        const auto when = std::chrono::sys_time<std::chrono::milliseconds>(
            std::chrono::milliseconds(now.addSecs(-3600LL * i).toMSecsSinceEpoch()));
        std::filesystem::last_write_time(path.toStdString(),
                                         std::chrono::file_clock::from_sys(when));
    }

    zelvo::test::IsolatedAdbServer adb;
    zelvo::test::PhoneSim::Options options;
    options.storage = storage.path().toStdString();
    zelvo::test::PhoneSim phone(adb, options);
    if (!phone.start()) {
        std::fprintf(stderr, "the simulated phone did not start\n");
        return 1;
    }
    const QString serial = QString::fromStdString(phone.serial());
    const std::string query =
        "content query --uri content://media/external/file --projection "
        "_id:media_type:_size:datetaken:date_added:duration:_data --where \"media_type=1 OR "
        "media_type=3\"";
    const QList<MediaItem> all = readMediaRows(QString::fromStdString(phone.shell(query).output));
    std::vector<QByteArray> thumbs;
    for (int i = 0; i < 8; ++i)
        thumbs.push_back(jpeg({320, 240}, i * 45));
    for (const MediaItem& m : all) {
        if (m.id % 5 != 0 &&  // one in five only through the media store
            !write(storage.filePath(QString("Pictures/.thumbnails/%1.jpg").arg(m.id)),
                   thumbs[static_cast<size_t>(m.id % 8)]))
            return 1;
    }

    // The reference of the open: the listing command alone.
    QElapsedTimer t;
    t.start();
    const auto listed = phone.shell(query);
    const double listingMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    const long rssListing = residentKiB();

    QWidget window;
    window.resize(1280, 800);
    ThumbnailCache cache(serial);
    GalleryView view([](const MediaItem&, bool) {}, &window);
    view.setGeometry(0, 0, 1000, 800);
    window.show();
    spinUntil([&] { return window.isVisible(); });

    t.restart();
    const auto list = QCoro::waitFor(listMedia(serial));
    if (!list || list->size() != count) {
        std::fprintf(stderr, "listing failed (%lld items)\n",
                     list ? static_cast<long long>(list->size()) : -1LL);
        return 1;
    }
    view.setGroups(groupMedia(*list, GalleryFilter::all, QDate::currentDate()), &cache);
    if (!spinUntil([&] { return screenShown(view, cache); }))
        return 1;
    const double openMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    const long rssBefore = residentKiB();

    t.restart();
    long pages = 0;
    qint64 longestGap = 0;
    double longestBusy = 0;
    {
        zelvo::test::GuiStallMeter meter;
        QScrollBar* bar = view.verticalScrollBar();
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            ++pages;
            if (!spinUntil([&] { return screenShown(view, cache); }))
                return 1;
        }
        longestGap = meter.longestGapMs();
        longestBusy = meter.longestBusyMs();
    }
    const double scrollMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    const long rssAfter = residentKiB();
    spinUntil([] { return false; }, std::chrono::seconds(2));  // the last fetches end
    qint64 idleGap = 0;
    double idleBusy = 0;
    {
        zelvo::test::GuiStallMeter meter;
        spinUntil([&] { return false; },
                  std::chrono::seconds(std::max<qint64>(1, static_cast<qint64>(scrollMs / 1000))));
        idleGap = meter.longestGapMs();
        idleBusy = meter.longestBusyMs();
    }

    std::printf(
        "gallery of %d items (%lld groups), %ld pages scrolled in %.1f s\n", count,
        static_cast<long long>(groupMedia(*list, GalleryFilter::all, QDate::currentDate()).size()),
        pages, scrollMs / 1000);
    std::printf(
        "open to first screen of thumbnails   ours %7.0f ms   listing command alone %7.0f ms   "
        "(goal <= 1500 ms)\n",
        openMs, listingMs);
    std::printf(
        "longest GUI stall while scrolling    ours %4lld ms wall, %5.1f ms CPU   idle loop %4lld "
        "ms wall, %5.1f ms CPU   (goal <= 50 ms)\n",
        static_cast<long long>(longestGap), longestBusy, static_cast<long long>(idleGap), idleBusy);
    std::printf(
        "resident memory                      listing only %6ld KiB   first screen %6ld KiB   "
        "after scrolling all %6ld KiB   (%d thumbnails kept, cap %d)\n",
        rssListing, rssBefore, rssAfter, cache.size(), ThumbnailCache::kCapacity);
    char text[64];
    std::snprintf(text, sizeof text, "%.0f ms", listingMs);
    const std::string listingText = text;
    std::snprintf(text, sizeof text, "%.0f ms", openMs);
    zelvo::bench::printFigure({"gallery of 5000: open to first thumbnails", text,
                               "listing alone " + listingText, openMs, "<= 1500 ms",
                               openMs <= 1500});
    std::snprintf(text, sizeof text, "%lld ms", static_cast<long long>(longestGap));
    const std::string stall = text;
    std::snprintf(text, sizeof text, "idle %lld ms", static_cast<long long>(idleGap));
    zelvo::bench::printFigure({"gallery: longest GUI stall scrolling", stall, text,
                               static_cast<double>(longestGap), "<= 50 ms", longestGap <= 50});
    (void)listed;
    return hostileThumbnails(adb, argv[0]);
}
