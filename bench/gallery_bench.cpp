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
//
// Needs an X display:   xvfb-run -a bin/gallery_bench [items]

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
#include <filesystem>

#include "app/screens/gallery_groups.h"
#include "app/screens/gallery_view.h"
#include "app/services/phone_content/media_store.h"
#include "app/services/phone_content/thumbnail_cache.h"
#include "bench/support/bench_report.h"
#include "tests/support/gui_stall_meter.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"

namespace {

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

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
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
    return 0;
}
