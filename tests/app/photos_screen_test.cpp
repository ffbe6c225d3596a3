// The Photos and videos screen on a simulated phone whose storage holds a
// realistic gallery made here: a few hundred JPEGs, screenshots and MP4s over
// today, yesterday, this week and earlier months; some with the phone's own
// thumbnail files, the rest only through the media store; and files that
// must not break it.
#include "app/screens/photos_screen.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <filesystem>

#include "app/screens/gallery_view.h"
#include "tests/app/hostile_images.h"
#include "tests/app/screen_fixture.h"
#include "tests/support/isolated_adb_server.h"
#include "tests/support/phone_sim.h"

namespace zelvo::app::test {
namespace {

namespace fs = std::filesystem;

constexpr int kPhotos = 300;

void setDate(const QString& path, const QDateTime& when) {
    const auto since = std::chrono::milliseconds(when.toMSecsSinceEpoch());
    const auto at =
        std::chrono::file_clock::from_sys(std::chrono::sys_time<std::chrono::milliseconds>(since));
    fs::last_write_time(fs::path(path.toStdString()), at);
}

bool writeJpeg(const QString& path, int n, QSize size = {320, 240}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((n * 37) % 360, 150, 210));
    for (int y = 0; y < size.height(); y += 16) {  // a little texture
        for (int x = (y / 16 % 2) * 16; x < size.width(); x += 32) {
            for (int dy = 0; dy < 16 && y + dy < size.height(); ++dy) {
                for (int dx = 0; dx < 16 && x + dx < size.width(); ++dx) {
                    image.setPixelColor(x + dx, y + dy,
                                        QColor::fromHsv((n * 37 + 40) % 360, 120, 160));
                }
            }
        }
    }
    QDir().mkpath(QFileInfo(path).path());
    return image.save(path, "JPEG", 80);
}

bool writeVideo(const QString& path, double seconds) {
    QDir().mkpath(QFileInfo(path).path());
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=5",
                            "-t", QString::number(seconds), "-pix_fmt", "yuv420p", "-c:v",
                            "libx264", "-preset", "ultrafast", path});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class PhotosScreenTest : public ScreensTest {
  protected:
    void SetUp() override {
        ScreensTest::SetUp();
        core.followAdb();
        core.downloadsFolder = downloads.path();
        makeGallery();
        zelvo::test::PhoneSim::Options o;
        o.storage = storage.path().toStdString();
        o.screen = "360x800";
        sim = std::make_unique<zelvo::test::PhoneSim>(adb, o);
        ASSERT_TRUE(sim->start());
        core.onlySerials = {QString::fromStdString(sim->serial())};
        makeThumbnailFiles();
    }

    QString at(const QString& relative) const { return storage.filePath(relative); }

    void makeGallery() {
        const QDateTime now = QDateTime::currentDateTime();
        const QDate today = now.date();
        for (int n = 0; n < kPhotos; ++n) {
            // 30 today, 30 yesterday, 60 earlier this week, the rest over past months.
            const int daysAgo = n < 30 ? 0 : n < 60 ? 1 : n < 120 ? 2 + n % 5 : 8 + (n - 120) * 2;
            const QString path = at(QString("DCIM/Camera/IMG_%1.jpg").arg(n, 4, 10, QChar('0')));
            ASSERT_TRUE(writeJpeg(path, n));
            // Today's an hour ago and before (after the screenshots and videos
            // below); the other days' at midday.
            setDate(path, daysAgo == 0 ? now.addSecs(-3600 - 60 * n)
                                       : QDateTime(today.addDays(-daysAgo), QTime(12, 0)));
        }
        for (int n = 0; n < 5; ++n) {
            const QString path = at(QString("Pictures/Screenshots/Screenshot_%1.png").arg(n));
            QImage shot(180, 400, QImage::Format_RGB32);
            shot.fill(QColor(40, 40, 60 + 30 * n));
            QDir().mkpath(QFileInfo(path).path());
            ASSERT_TRUE(shot.save(path));
            setDate(path, now.addSecs(-600 * (n + 1)));
        }
        ASSERT_TRUE(writeVideo(at("DCIM/Camera/VID_corto.mp4"), 3.2));
        setDate(at("DCIM/Camera/VID_corto.mp4"), now.addSecs(-120));
        ASSERT_TRUE(writeVideo(at("Movies/paseo.mp4"), 65.4));
        setDate(at("Movies/paseo.mp4"), now.addDays(-1));
        ASSERT_TRUE(writeVideo(at("Movies/viaje.mp4"), 8));
        setDate(at("Movies/viaje.mp4"), now.addDays(-40));
        // Names that must never reach the phone's shell, and a broken photo.
        quoted = at("DCIM/it's \"q\" $(reboot).jpg");
        ASSERT_TRUE(writeJpeg(quoted, 999));
        setDate(quoted, now.addSecs(-30));
        ASSERT_TRUE(writeJpeg(at("DCIM/a\nb.jpg"), 998));
        QFile broken(at("DCIM/roto.jpg"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write(QByteArray(5000, 'r'));
        broken.close();
        setDate(at("DCIM/roto.jpg"), now.addSecs(-60));
    }

    // The media store gives ids when it first sees a file: the thumbnail
    // files a phone keeps are named after them.
    void makeThumbnailFiles() {
        const auto out = sim->shell(
            "content query --uri content://media/external/file --projection "
            "_id:media_type:_size:datetaken:date_added:duration:_data");
        const QList<MediaItem> items = readMediaRows(QString::fromStdString(out.output));
        ASSERT_EQ(items.size(), kPhotos + 5 + 3 + 2);  // all but the name with a line feed
        for (const MediaItem& m : items) {
            const QString name = m.path.mid(m.path.lastIndexOf('/') + 1);
            ids.insert(name, m.id);
            const QString folder = m.isVideo ? "Movies/.thumbnails/" : "Pictures/.thumbnails/";
            // Every other camera photo and one video have the phone's own file.
            if ((name.startsWith("IMG_") && m.id % 2 == 0) || name == "paseo.mp4") {
                const QString source = at(m.path.mid(QString("/storage/emulated/0/").size()));
                QImage small = m.isVideo ? QImage(160, 120, QImage::Format_RGB32)
                                         : QImage(source).scaled(160, 120);
                if (m.isVideo) {
                    small.fill(QColor(200, 120, 40));
                }
                QDir().mkpath(at(folder));
                ASSERT_TRUE(small.save(at(folder + QString::number(m.id) + ".jpg"), "JPEG"));
            }
        }
        // Thumbnail files that are not pictures: 50 MB, and text.
        QFile huge(at("Pictures/.thumbnails/" + QString::number(ids["IMG_0001.jpg"]) + ".jpg"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        huge.write(QByteArray::fromHex("ffd8ffe0"));
        huge.resize(50 * 1024 * 1024);
        huge.close();
        QFile text(at("Pictures/.thumbnails/" + QString::number(ids["IMG_0003.jpg"]) + ".jpg"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write(QByteArray(300, 't'));
        // A hostile phone's thumbnails: one declaring 11000 × 11000, and a
        // real picture of a camera's size.
        QFile bomb(at("Pictures/.thumbnails/" + QString::number(ids["IMG_0005.jpg"]) + ".jpg"));
        ASSERT_TRUE(bomb.open(QIODevice::WriteOnly));
        bomb.write(test::jpegDeclaring({11000, 11000}));
        QFile large(at("Pictures/.thumbnails/" + QString::number(ids["IMG_0007.jpg"]) + ".jpg"));
        ASSERT_TRUE(large.open(QIODevice::WriteOnly));
        large.write(test::encodedImage({4000, 3000}, "JPEG"));
    }

    // The services the simulated phone was asked for, in order.
    QStringList phoneCommands() {
        QStringList out;
        for (const QJsonValue& e : sim->events()) {
            if (e["type"] == "service") {
                out << e["service"].toString();
            }
        }
        return out;
    }

    PhotosScreen* open(QSize size) {
        launch(size, R"({"abrirAlConectar": false})");
        EXPECT_TRUE(waitFor([&] { return root->phones().actual() != nullptr; }));
        root->goToSection(ZelvoMirrorApp::kPhotosSection);
        auto* photos = screen<PhotosScreen>();
        EXPECT_TRUE(photos);
        return photos;
    }

    // Waits until every cell on screen has its picture (or is known to have none).
    bool allThumbnailsShown(PhotosScreen* p) {
        return waitFor(
            [&] {
                ThumbnailCache& cache =
                    root->phones().thumbnails(QString::fromStdString(sim->serial()));
                const QList<MediaCell*> cells = p->gallery()->cells();
                return !cells.isEmpty() &&
                       std::all_of(cells.begin(), cells.end(), [&](MediaCell* c) {
                           return c->hasPicture() ||
                                  (cache.has(c->item().id) && !cache.cached(c->item().id));
                       });
            },
            std::chrono::seconds(30));
    }

    MediaCell* cellOf(PhotosScreen* p, qint64 id) {
        for (MediaCell* c : p->gallery()->cells()) {
            if (c->item().id == id) {
                return c;
            }
        }
        return nullptr;
    }

    zelvo::test::IsolatedAdbServer adb;
    std::unique_ptr<zelvo::test::PhoneSim> sim;
    QTemporaryDir storage;
    QTemporaryDir downloads;
    QString quoted;
    QHash<QString, qint64> ids;
};

TEST_F(PhotosScreenTest, GroupsFiltersLazyThumbnailsAndCopy) {
    PhotosScreen* p = open({1280, 800});
    ASSERT_TRUE(p);
    ASSERT_TRUE(waitFor([&] { return !p->gallery()->groupLabels().isEmpty(); }));
    const QString serial = QString::fromStdString(sim->serial());
    const QList<MediaItem> items = *root->phones().keptMedia(serial);
    EXPECT_EQ(items.size(), kPhotos + 5 + 3 + 2);

    // Groups, newest first: today, yesterday, this week, then months.
    QStringList labels;
    for (const MediaGroup& g : groupMedia(items, GalleryFilter::all, QDate::currentDate())) {
        labels << g.label;
    }
    ASSERT_GE(labels.size(), 5);
    EXPECT_EQ(labels.mid(0, 3), (QStringList{"Hoy", "Ayer", "Esta semana"}));
    const QRegularExpression month(
        "^(Enero|Febrero|Marzo|Abril|Mayo|Junio|Julio|Agosto|Septiembre|Octubre|Noviembre|"
        "Diciembre) \\d{4}$");
    for (const QString& l : labels.mid(3)) {
        EXPECT_TRUE(month.match(l).hasMatch()) << l.toStdString();
    }
    EXPECT_TRUE(showsText(p, "Hoy"));

    // Only the first screen's cells exist and ask for thumbnails.
    ASSERT_TRUE(allThumbnailsShown(p));
    const int onScreen = static_cast<int>(p->gallery()->cells().size());
    EXPECT_GT(onScreen, 12);
    EXPECT_LT(onScreen, 80);
    ThumbnailCache& cache = root->phones().thumbnails(serial);
    EXPECT_LE(cache.size(), onScreen + ThumbnailCache::kBatch);
    // The phone's own files first, in one command; then the media store, by id only.
    QStringList commands = phoneCommands();
    const auto fast = std::find_if(commands.begin(), commands.end(),
                                   [](const QString& c) { return c.contains("f(){"); });
    const auto slow = std::find_if(commands.begin(), commands.end(),
                                   [](const QString& c) { return c.contains("content read"); });
    ASSERT_NE(fast, commands.end());
    ASSERT_NE(slow, commands.end());
    EXPECT_LT(fast - commands.begin(), slow - commands.begin());
    for (const QString& c : commands) {
        EXPECT_FALSE(c.contains("reboot") || c.contains("roto")) << c.toStdString();
    }
    // The broken photo is known to have no thumbnail and is not asked again.
    const qint64 broken = ids["roto.jpg"];
    ASSERT_TRUE(cache.has(broken));
    EXPECT_FALSE(cache.cached(broken).has_value());
    const auto readsOfBroken = [&] {
        const QString uri = "/media/" + QString::number(broken) + "/thumbnail";
        const QStringList all = phoneCommands();
        return std::count_if(all.begin(), all.end(),
                             [&](const QString& c) { return c.contains(uri); });
    };
    EXPECT_EQ(readsOfBroken(), 1);
    takeScreenshot("fotos-1280x800");

    // Scrolling to the end makes the last cells, the first ones leave.
    QScrollBar* bar = p->gallery()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(allThumbnailsShown(p));
    EXPECT_EQ(cellOf(p, broken), nullptr);
    bar->setValue(0);
    ASSERT_TRUE(allThumbnailsShown(p));
    ASSERT_NE(cellOf(p, broken), nullptr);
    EXPECT_FALSE(cellOf(p, broken)->hasPicture());
    EXPECT_EQ(readsOfBroken(), 1);
    // The thumbnail files that are not pictures (50 MB, text) or declare an
    // absurd size leave their cells empty; a large one is kept at the cell's size.
    for (const QString& name :
         {QString("IMG_0001.jpg"), QString("IMG_0003.jpg"), QString("IMG_0005.jpg")}) {
        EXPECT_TRUE(cache.has(ids[name]));
        EXPECT_FALSE(cache.cached(ids[name]).has_value()) << name.toStdString();
    }
    ASSERT_TRUE(cache.cached(ids["IMG_0007.jpg"]).has_value());
    EXPECT_EQ(cache.cached(ids["IMG_0007.jpg"])->size(),
              QSize(GalleryView::kMaxCell, GalleryView::kMaxCell));
    for (MediaCell* c : p->gallery()->cells()) {
        EXPECT_LE(c->pictureSize().width(), GalleryView::kMaxCell);
        EXPECT_LE(c->pictureSize().height(), GalleryView::kMaxCell);
    }

    // Filters: videos with their durations, screenshots, photos without them.
    ASSERT_TRUE(press(p, "Videos"));
    ASSERT_TRUE(waitFor([&] { return p->gallery()->cells().size() == 3; }));
    QStringList durations;
    for (MediaCell* c : p->gallery()->cells()) {
        EXPECT_TRUE(c->item().isVideo);
        EXPECT_EQ(c->accessibleName(), "Video");
        durations << c->item().durationText();
    }
    EXPECT_EQ(durations, (QStringList{"00:03", "01:05", "00:08"}));
    ASSERT_TRUE(allThumbnailsShown(p));
    takeScreenshot("fotos-videos-1280x800");
    ASSERT_TRUE(press(p, "Capturas"));
    ASSERT_TRUE(waitFor([&] { return p->gallery()->cells().size() == 5; }));
    for (MediaCell* c : p->gallery()->cells()) {
        EXPECT_TRUE(c->item().path.contains("Screenshot_"));
    }
    ASSERT_TRUE(press(p, "Fotos"));
    ASSERT_TRUE(waitFor([&] { return p->gallery()->cells().size() > 12; }));
    for (MediaCell* c : p->gallery()->cells()) {
        EXPECT_FALSE(c->item().isVideo || c->item().path.contains("Screenshot"));
        EXPECT_EQ(c->accessibleName(), "Foto");
    }
    ASSERT_TRUE(press(p, "Todo"));
    ASSERT_TRUE(allThumbnailsShown(p));

    // Selection: three items, one of them the name with quotes, and one video.
    const QList<qint64> chosen = {ids[QFileInfo(quoted).fileName()], ids["VID_corto.mp4"],
                                  ids["Screenshot_0.png"]};
    qint64 bytes = 0;
    for (qint64 id : chosen) {
        MediaCell* c = cellOf(p, id);
        ASSERT_NE(c, nullptr) << id;
        c->click();
        bytes += c->item().size;
        EXPECT_TRUE(c->isChecked());
    }
    EXPECT_TRUE(showsText(p, QString("3 seleccionados · ") + sizeText(bytes)));
    cellOf(p, chosen[2])->click();
    EXPECT_TRUE(showsText(
        p, QString("2 seleccionados · ") + sizeText(bytes - cellOf(p, chosen[2])->item().size)));
    cellOf(p, chosen[2])->click();
    takeScreenshot("fotos-seleccion-1280x800");
    window->resize(820, 600);
    takeScreenshot("fotos-seleccion-820x600");

    ASSERT_TRUE(press(p, "Copiar al PC"));
    ASSERT_TRUE(waitFor(
        [&] {
            const auto& list = root->phones().transfers().list();
            return list.size() == 3 && !root->phones().transfers().hasActive();
        },
        std::chrono::seconds(60)));
    EXPECT_FALSE(showsText(p, QString("3 seleccionados · ") + sizeText(bytes)));
    const QDir target(downloads.filePath("Zelvo Mirror"));
    for (const TransferPtr& t : root->phones().transfers().list()) {
        EXPECT_EQ(t->state, TransferState::done) << t->error.toStdString();
    }
    // The PC's disks take no double quotes in names.
    EXPECT_EQ(read(target.filePath(safePcName(QFileInfo(quoted).fileName()))), read(quoted));
    EXPECT_EQ(read(target.filePath("VID_corto.mp4")), read(at("DCIM/Camera/VID_corto.mp4")));
    EXPECT_EQ(read(target.filePath("Screenshot_0.png")),
              read(at("Pictures/Screenshots/Screenshot_0.png")));
    EXPECT_FALSE(read(quoted).isEmpty());
    window->resize(1280, 800);
    takeScreenshot("fotos-copiado-1280x800");
}

TEST_F(PhotosScreenTest, QuitarSeleccionAndAKeptListOnTheNextVisit) {
    PhotosScreen* p = open({1280, 800});
    ASSERT_TRUE(p);
    ASSERT_TRUE(waitFor([&] { return p->gallery()->cells().size() > 3; }));
    p->gallery()->cells()[0]->click();
    ASSERT_TRUE(button(p, "Quitar selección"));
    ASSERT_TRUE(press(p, "Quitar selección"));
    EXPECT_FALSE(button(p, "Quitar selección"));
    EXPECT_FALSE(p->gallery()->cells()[0]->isChecked());

    // Another section and back: the kept list shows at once.
    root->goToSection(ZelvoMirrorApp::kToolsSection);
    root->goToSection(ZelvoMirrorApp::kPhotosSection);
    p = screen<PhotosScreen>();
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->loading());                  // read again in the background...
    EXPECT_TRUE(p->gallery()->isVisibleTo(p));  // ...while the kept list shows
    EXPECT_FALSE(showsText(p, "Leyendo la galería…"));
    EXPECT_TRUE(waitFor([&] { return !p->gallery()->cells().isEmpty(); }));
    EXPECT_TRUE(waitFor([&] { return !p->loading(); }));
}

}  // namespace
}  // namespace zelvo::app::test

namespace zelvo::app::test {
namespace {

// No phone, then a phone adb cannot read (the fake core names one adb does
// not know): the placeholders, and "Copiar al PC" stays out of reach.
TEST_F(ScreensTest, PhotosPlaceholders) {
    launch({1280, 800}, R"({"abrirAlConectar": false})");
    root->goToSection(ZelvoMirrorApp::kPhotosSection);
    auto* p = screen<PhotosScreen>();
    ASSERT_TRUE(p);
    EXPECT_TRUE(showsText(p, "Conecta el teléfono para ver su galería"));
    EXPECT_EQ(button(p, "Intentar de nuevo"), nullptr);

    core.devices({{"falso-1", "device", "Pixel_7"}});
    ASSERT_TRUE(waitFor([&] { return showsText(p, "No se pudo leer la galería del teléfono"); },
                        std::chrono::seconds(30)));
    ASSERT_NE(button(p, "Intentar de nuevo"), nullptr);
    ASSERT_TRUE(press(p, "Intentar de nuevo"));
    EXPECT_TRUE(showsText(p, "Leyendo la galería…"));
    ASSERT_TRUE(waitFor([&] { return showsText(p, "No se pudo leer la galería del teléfono"); },
                        std::chrono::seconds(30)));
    takeScreenshot("fotos-error-1280x800");
}

}  // namespace
}  // namespace zelvo::app::test
