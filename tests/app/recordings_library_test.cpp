#include "app/services/recordings_library.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/services/phones_service.h"
#include "app/services/zelvo_core.h"
#include "engine/binary_messenger.h"
#include "tests/app/app_test_support.h"
#include "tests/app/fake_core.h"

namespace zelvo::app {
namespace {

using test::FakeCore;
using test::rotate;
using test::waitFor;

TEST(RecordingFormats, DurationsSizesAndDetails) {
    const struct {
        qint64 ms;
        const char* shown;
    } durations[] = {
        {0, "00:00"},           {499, "00:00"},           {500, "00:01"},
        {65'000, "01:05"},      {3'599'400, "59:59"},     {3'599'500, "1:00:00"},
        {3'725'000, "1:02:05"}, {36'000'000, "10:00:00"},
    };
    for (const auto& d : durations) {
        EXPECT_EQ(durationText(d.ms), d.shown) << d.ms;
    }

    constexpr qint64 mb = 1 << 20;
    const struct {
        int width;
        int height;
        qint64 bytes;
        const char* shown;
    } details[] = {
        {1080, 2400, 1'610'612'736, "1080p · 1.5 GB"},
        {2400, 1080, 1024 * mb, "1080p · 1.0 GB"},  // the short side, whatever the rotation
        {720, 1600, 245 * mb + mb / 3, "720p · 245 MB"},
        {0, 0, 10 * mb, "10 MB"},              // size still unknown: no "p"
        {1080, 0, 3 * mb + mb / 5, "3.2 MB"},  // one side unknown is no short side
        {1080, 2400, 0, "1080p · 0.0 MB"},
    };
    for (const auto& d : details) {
        Recording g;
        g.width = d.width;
        g.height = d.height;
        g.bytes = d.bytes;
        EXPECT_EQ(g.detail(), d.shown) << d.bytes;
    }
}

TEST(RecordingFormats, ExtensionsAndNames) {
    for (const char* yes : {"a.mp4", "a.MKV", "Grabación 2024.Mp4", "x.mov.mkv"}) {
        EXPECT_TRUE(isRecordingFile(yes)) << yes;
    }
    for (const char* no : {"a.mov", "a.mp4.part", "mp4", "a.mkv~", "a.webm", "a_mp4"}) {
        EXPECT_FALSE(isRecordingFile(no)) << no;
    }
    EXPECT_EQ(recordingName("/home/ana/Vídeos/Zelvo Mirror/Pixel 2024-05-01.MKV"),
              "Pixel 2024-05-01");
    EXPECT_EQ(recordingName("/v/demo.mp4.mp4"), "demo.mp4");
    EXPECT_EQ(recordingName("/v/notas.txt"), "notas.txt");
}

TEST(RecordingFormats, ThumbnailBytesAreBlueGreenRedAlphaRowsTopFirst) {
    contract::VideoInfoAnswer a;
    a.thumbnailWidth = 2;
    a.thumbnailHeight = 2;
    a.thumbnail = {255, 0, 0,   255, /**/ 0,   255, 0,   255,   // blue, green
                   0,   0, 255, 255, /**/ 255, 255, 255, 255};  // red, white
    const QImage image = thumbnailImage(a);
    ASSERT_EQ(image.size(), QSize(2, 2));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(1, 0), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(0, 1), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::white));

    a.thumbnail.pop_back();  // short of bytes: no picture rather than a read past the end
    EXPECT_TRUE(thumbnailImage(a).isNull());
    a.thumbnail.clear();
    a.thumbnailWidth = 0;
    EXPECT_TRUE(thumbnailImage(a).isNull());
}

// The library over a fake core, on files in a temporary folder.
class RecordingsLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override { library.setFolder(dir.path()); }

    QString file(const QString& name, qint64 bytes, int minutesAgo) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.resize(bytes);
        f.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutesAgo),
                      QFileDevice::FileModificationTime);
        return path;
    }
    QStringList names() const {
        QStringList out;
        for (const Recording& g : library.recordings()) {
            out << g.name();
        }
        return out;
    }
    bool loaded() {
        library.load();
        return waitFor([&] { return !library.loading(); });
    }

    QTemporaryDir dir;
    engine::MessengerHub hub;
    FakeCore bridge{hub.nativeSide()};
    ZelvoCore core{hub.uiSide()};
    RecordingsLibrary library{core};
};

TEST_F(RecordingsLibraryTest, ListsRecordingsNewestFirstWithTheirDetails) {
    const QString old = file("vieja.mp4", 1000, 30);
    file("NUEVA.MKV", 2000, 1);
    file("medio.Mp4", 3000, 10);
    file("clip.mov", 10, 0);
    file("notas.txt", 10, 0);
    QDir(dir.path()).mkdir("carpeta.mp4");
    contract::VideoInfoAnswer info{61'000, 1080, 2400, 1, 1, {0, 0, 255, 255}};
    bridge.videoInfos[old] = info;

    int changes = 0;
    QObject::connect(&library, &RecordingsLibrary::changed, [&] { ++changes; });
    ASSERT_TRUE(loaded());
    EXPECT_EQ(names(), (QStringList{"NUEVA", "medio", "vieja"}));
    const Recording& g = library.recordings()[2];
    EXPECT_EQ(g.path, old);
    EXPECT_EQ(g.bytes, 1000);
    EXPECT_EQ(g.duration(), "01:01");
    EXPECT_EQ(g.detail(), "1080p · 0.0 MB");
    EXPECT_EQ(g.thumbnail.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(bridge.calls("infoVideo").size(), 3u);
    EXPECT_EQ(bridge.calls("infoVideo")[0].args.value("ruta").toString(),
              dir.filePath("NUEVA.MKV"));
    EXPECT_EQ(changes, 4);  // the list, then each file's details
}

TEST_F(RecordingsLibraryTest, UnchangedFilesKeepTheirDetailsAndGrownOnesAreReadAgain) {
    const QString done = file("hecha.mp4", 1000, 5);
    const QString growing = file("grabando.mkv", 1000, 1);
    bridge.videoInfos[done] = {5000, 720, 1600, 0, 0, {}};
    bridge.videoInfos[growing] = {2000, 720, 1600, 0, 0, {}};
    ASSERT_TRUE(loaded());
    bridge.forget();

    QFile(growing).resize(5000);
    bridge.videoInfos[growing].durationMs = 9000;
    ASSERT_TRUE(loaded());
    ASSERT_EQ(bridge.calls("infoVideo").size(), 1u);
    EXPECT_EQ(bridge.calls("infoVideo")[0].args.value("ruta").toString(), growing);
    EXPECT_EQ(library.recordings()[0].duration(), "00:09");
    EXPECT_EQ(library.recordings()[1].duration(), "00:05");

    // A file the core could not read (length 0) is asked about at every load;
    // a deleted one leaves the list.
    const QString unreadable = file("rota.mp4", 10, 2);
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(loaded());
    bridge.forget();
    QFile::remove(done);
    ASSERT_TRUE(loaded());
    EXPECT_EQ(names(), (QStringList{"grabando", "rota"}));
    ASSERT_EQ(bridge.calls("infoVideo").size(), 1u);
    EXPECT_EQ(bridge.calls("infoVideo")[0].args.value("ruta").toString(), unreadable);
}

TEST_F(RecordingsLibraryTest, ReloadsAskedDuringALoadRunOnceAfterIt) {
    file("a.mp4", 10, 1);  // its length stays unknown, so every load asks for it
    bridge.holdVideoInfo = true;
    library.load();
    ASSERT_TRUE(waitFor([&] { return bridge.calls("infoVideo").size() == 1; }));
    library.load();
    library.load();
    bridge.releaseVideoInfo();
    ASSERT_TRUE(waitFor([&] { return bridge.calls("infoVideo").size() == 2; }));
    EXPECT_TRUE(library.loading());
    bridge.releaseVideoInfo();
    ASSERT_TRUE(waitFor([&] { return !library.loading(); }));
    rotate(std::chrono::milliseconds(100));
    EXPECT_EQ(bridge.calls("infoVideo").size(), 2u);
}

TEST_F(RecordingsLibraryTest, FailuresKeepTheListAndTheNextLoadTriesAgain) {
    const QString path = file("a.mp4", 10, 1);
    bridge.videoInfoFails = true;
    ASSERT_TRUE(loaded());
    EXPECT_EQ(names(), QStringList{"a"});
    EXPECT_EQ(library.recordings()[0].ms, 0);

    const QString folder = dir.path();
    library.setFolder(folder + "/no-existe");
    ASSERT_TRUE(loaded());
    EXPECT_EQ(names(), QStringList{"a"});

    library.setFolder(folder);
    bridge.videoInfoFails = false;
    bridge.videoInfos[path] = {4000, 0, 0, 0, 0, {}};
    ASSERT_TRUE(loaded());
    EXPECT_EQ(library.recordings()[0].duration(), "00:04");
}

TEST_F(RecordingsLibraryTest, WithoutAFolderItAsksTheCoreForTheVideosFolder) {
    RecordingsLibrary fresh(core);
    fresh.load();
    ASSERT_TRUE(waitFor([&] { return !fresh.loading(); }));
    EXPECT_EQ(bridge.calls("carpetas").size(), 1u);
    EXPECT_EQ(fresh.folder(), "/tmp/videos");
}

// The phones service hands the folder the core answered to the library, and
// a saved file reloads it even when no known phone recorded it.
TEST_F(RecordingsLibraryTest, ThePhonesServiceKeepsTheLibraryInStep) {
    Settings settings;
    settings.load(dir.filePath("ajustes.json"));
    bridge.effectiveFolder = dir.path();
    PhonesService phones(settings, core);
    ASSERT_TRUE(waitFor([&] { return bridge.listening(); }));
    phones.start();
    ASSERT_TRUE(waitFor([&] { return phones.recordingsFolder() == dir.path(); }));
    ASSERT_TRUE(waitFor([&] { return !phones.recordings().loading(); }));
    EXPECT_TRUE(phones.recordings().recordings().empty());

    int shown = 0;
    QObject::connect(&phones, &PhonesService::changed, [&] { ++shown; });
    const QString path = file("nueva.mp4", 10, 0);
    bridge.send(contract::RecordingEvent{"", contract::RecordingState::saved, path.toStdString()});
    ASSERT_TRUE(waitFor([&] { return phones.recordings().recordings().size() == 1; }));
    EXPECT_EQ(shown, 0);  // the library tells its own screens

    bridge.devices({{"falso-1", "device", "A"}});
    ASSERT_TRUE(waitFor([&] { return phones.find("falso-1") != nullptr; }));
    const PhonePtr t = phones.find("falso-1");
    shown = 0;
    bridge.send(contract::RecordingEvent{"falso-1", contract::RecordingState::preparing, ""});
    ASSERT_TRUE(waitFor([&] { return t->recording; }));
    EXPECT_EQ(shown, 1);
    bridge.send(contract::RecordingEvent{"falso-1", contract::RecordingState::recording, ""});
    bridge.send(
        contract::RecordingEvent{"falso-1", contract::RecordingState::failed, "Sin espacio"});
    ASSERT_TRUE(waitFor([&] { return t->recordingNotice == "Sin espacio"; }));
    EXPECT_EQ(shown, 2);  // "grabando" changes nothing shown
    bridge.send(contract::RecordingEvent{"falso-1", contract::RecordingState::finished, ""});
    ASSERT_TRUE(waitFor([&] { return !t->recording; }));
    EXPECT_EQ(t->recordingNotice, "Sin espacio");  // kept until the next recording starts
}

}  // namespace
}  // namespace zelvo::app
