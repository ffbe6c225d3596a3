// The recordings screen and the connected screen's recent recordings, on
// real recordings made with the ffmpeg program. Playing and opening the
// folder go through the desktop's opener (xdg-open), replaced here by a
// script that writes down what it was given.
#include "app/screens/recordings_screen.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QUrl>
#include <cmath>
#include <optional>

#include "app/screens/connected_screen.h"
#include "app/shared/recording_thumbnail.h"
#include "tests/app/screen_fixture.h"

namespace zelvo::app {
namespace {

using test::button;
using test::openDialog;
using test::press;
using test::ScreensTest;
using test::showsText;
using test::waitFor;

// Runs a program to its end; its standard output, or nullopt when it failed.
std::optional<QByteArray> run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString() << "\n"
                      << p.readAllStandardError().toStdString();
        return std::nullopt;
    }
    return p.readAllStandardOutput();
}

// A short test-pattern video of `size` and `seconds`.
bool record(const QString& path, const QString& pattern, QSize size, int seconds) {
    const QString source =
        QString("%1=size=%2x%3:rate=30").arg(pattern).arg(size.width()).arg(size.height());
    return run("ffmpeg",
               {"-v", "error", "-y", "-f", "lavfi", "-i", source, "-t", QString::number(seconds),
                "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", path})
        .has_value();
}

// What the core answers for a file: its length and size from ffprobe, and a
// frame near the start fitted in 360 × 360 as blue, green, red, alpha rows.
contract::VideoInfoAnswer readInfo(const QString& path, QSize size) {
    contract::VideoInfoAnswer a;
    const auto seconds =
        run("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
    a.durationMs = seconds ? std::llround(seconds->trimmed().toDouble() * 1000) : 0;
    a.width = size.width();
    a.height = size.height();
    const QSize thumbnail = size.scaled(360, 360, Qt::KeepAspectRatio);
    const auto pixels =
        run("ffmpeg", {"-v", "error", "-ss", "0.5", "-i", path, "-frames:v", "1", "-vf",
                       QString("scale=%1:%2").arg(thumbnail.width()).arg(thumbnail.height()), "-f",
                       "rawvideo", "-pix_fmt", "bgra", "-"});
    if (pixels) {
        a.thumbnailWidth = thumbnail.width();
        a.thumbnailHeight = thumbnail.height();
        a.thumbnail.assign(pixels->begin(), pixels->end());
    }
    return a;
}

// How the desktop's opener receives a local file.
QString encoded(const QString& path) {
    return QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded());
}

void setAge(const QString& path, int minutes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutes),
                              QFileDevice::FileModificationTime));
}

// A thumbnail drawn into an image of `size`.
QImage drawn(const Recording& g, bool compact, QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    paintRecordingThumbnail(p, QRectF(QPointF(0, 0), size), g, compact);
    return image;
}

TEST(RecordingThumbnail, PictureBadgesAndTheLengthOnlyWhenLargeAndKnown) {
    Recording g;  // no picture, length unknown
    const QImage bare = drawn(g, false, {260, 180});
    QImage red(90, 200, QImage::Format_ARGB32);
    red.fill(Qt::red);
    Recording withPicture = g;
    withPicture.thumbnail = red;
    const QImage pictured = drawn(withPicture, false, {260, 180});
    // The picture is fitted inside the margin, centred; outside it the ground shows.
    EXPECT_EQ(pictured.pixelColor(130, 20), QColor(Qt::red));
    EXPECT_EQ(pictured.pixelColor(20, 90), bare.pixelColor(20, 90));
    EXPECT_NE(bare.pixelColor(130, 20), QColor(Qt::red));
    // The play badge sits in the middle of both.
    EXPECT_NE(pictured.pixelColor(130, 90), QColor(Qt::red));

    Recording timed = g;
    timed.ms = 65'000;
    EXPECT_NE(drawn(timed, false, {260, 180}), bare);                   // the length badge
    EXPECT_EQ(drawn(timed, true, {44, 56}), drawn(g, true, {44, 56}));  // never in compact
}

class RecordingsScreenTest : public ScreensTest {
  protected:
    // The desktop's opener, first on PATH, writes its arguments to the file
    // named by ZELVO_OPENED. Qt looks the opener up once per program, so it
    // stays in one place for every test.
    static void SetUpTestSuite() {
        static QTemporaryDir tools;
        QFile script(tools.filePath("xdg-open"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$ZELVO_OPENED\"\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ExeOwner);
        qputenv("PATH", QFile::encodeName(tools.path()) + ":" + qgetenv("PATH"));
    }

    void SetUp() override {
        ScreensTest::SetUp();
        opened = empty.filePath("abiertos.txt");
        qputenv("ZELVO_OPENED", QFile::encodeName(opened));
        core.effectiveFolder = folder.path();
    }

    // Three recordings of different ages, sizes and lengths, and a video
    // that is not a recording.
    void makeRecordings() {
        makeRecording("Pixel 7 2025-03-14 18-02-11.mp4", "testsrc2", {360, 800}, 3, 1);
        makeRecording("Viaje a la costa.MKV", "smptebars", {800, 360}, 2, 30);
        makeRecording("Partida de ajedrez con un nombre muy largo que no cabe.mp4", "testsrc",
                      {360, 800}, 1, 60 * 24);
        ASSERT_TRUE(
            QFile::copy(folder.filePath("Viaje a la costa.MKV"), folder.filePath("clip.mov")));
    }

    void makeRecording(const QString& name, const QString& pattern, QSize size, int seconds,
                       int minutesAgo) {
        const QString path = folder.filePath(name);
        ASSERT_TRUE(record(path, pattern, size, seconds));
        setAge(path, minutesAgo);
        core.videoInfos[path] = readInfo(path, size);
    }

    QStringList opener() const {
        QFile f(opened);
        return f.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)
                   : QStringList{};
    }

    // The names of the cards on the recordings screen, in order.
    QStringList cards() const {
        QStringList names;
        // The cards carry no meta-object of their own: look them up by type.
        for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
            auto* c = dynamic_cast<RecordingCard*>(b);
            if (c && c->isVisibleTo(root.get())) {
                names << c->recording().name();
            }
        }
        return names;
    }

    QTemporaryDir empty;  // no recordings: only the opener's notes
    QTemporaryDir folder;
    QString opened;
};

TEST_F(RecordingsScreenTest, GridSearchPlayAndOpenFolder) {
    ASSERT_NO_FATAL_FAILURE(makeRecordings());
    launch({1280, 800});
    ASSERT_TRUE(press(window.get(), "Grabaciones"));
    auto* screen = dynamic_cast<RecordingsScreen*>(root->screen());
    ASSERT_TRUE(screen);
    const QStringList all{"Pixel 7 2025-03-14 18-02-11", "Viaje a la costa",
                          "Partida de ajedrez con un nombre muy largo que no cabe"};
    ASSERT_TRUE(waitFor([&] { return cards() == all && !root->phones().recordings().loading(); }))
        << cards().join(", ").toStdString();
    EXPECT_TRUE(showsText(screen, "Grabaciones"));
    EXPECT_TRUE(button<QWidget>(screen, "Se guardan en " + folder.path()));
    const Recording& first = root->phones().recordings().recordings()[0];
    EXPECT_EQ(first.duration(), "00:03");
    EXPECT_TRUE(first.detail().startsWith("360p · ")) << first.detail().toStdString();
    EXPECT_FALSE(first.thumbnail.isNull());
    EXPECT_EQ(button(screen, "Reproducir Viaje a la costa")->accessibleDescription(),
              root->phones().recordings().recordings()[1].detail());
    takeScreenshot("grabaciones-1280x800");
    window->resize(960, 600);
    takeScreenshot("grabaciones-960x600");

    // The search ignores letter case; a search that matches nothing says so.
    auto* search = button<QLineEdit>(screen, "Buscar grabación");
    ASSERT_TRUE(search);
    search->setText("VIAJE");
    EXPECT_EQ(cards(), QStringList{"Viaje a la costa"});
    search->setText("zzz");
    EXPECT_EQ(cards(), QStringList{});
    EXPECT_TRUE(showsText(screen, "No hay grabaciones con ese nombre"));
    takeScreenshot("grabaciones-sin-resultados-960x600");
    search->clear();
    EXPECT_EQ(cards(), all);

    // Playing and opening the folder hand the file and the folder to the desktop.
    ASSERT_TRUE(press(screen, "Reproducir Viaje a la costa"));
    ASSERT_TRUE(press(screen, "Abrir carpeta"));
    ASSERT_TRUE(waitFor([&] { return opener().size() == 2; })) << opener().join('|').toStdString();
    EXPECT_EQ(opener()[0], encoded(folder.filePath("Viaje a la costa.MKV")));
    EXPECT_EQ(opener()[1], encoded(folder.path()));

    // Another visit starts with an empty search and reads the folder again.
    search->setText("viaje");
    core.forget();
    ASSERT_TRUE(press(window.get(), "Ajustes"));
    ASSERT_TRUE(press(window.get(), "Grabaciones"));
    auto* again = button<QLineEdit>(root->screen(), "Buscar grabación");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->text(), "");
    EXPECT_EQ(cards(), all);
}

// Without a desktop program to open them, playing and opening the folder say
// so instead of doing nothing.
TEST_F(RecordingsScreenTest, WithoutAProgramToOpenThemTheUserIsTold) {
    ASSERT_NO_FATAL_FAILURE(makeRecording("Viaje a la costa.MKV", "smptebars", {800, 360}, 1, 30));
    launch({1280, 800});
    root->phones().recordings().openWithDesktop = [](const QUrl&) { return false; };
    ASSERT_TRUE(press(window.get(), "Grabaciones"));
    ASSERT_TRUE(waitFor([&] { return cards() == QStringList{"Viaje a la costa"}; }));
    const auto played = openDialog(root->screen(), "Reproducir Viaje a la costa", "Entendido");
    ASSERT_TRUE(played);
    EXPECT_TRUE(played->texts.contains("No se pudo abrir la grabación"))
        << played->texts.join('|').toStdString();
    const auto folderShown = openDialog(root->screen(), "Abrir carpeta", "Entendido");
    ASSERT_TRUE(folderShown);
    EXPECT_TRUE(folderShown->texts.contains("No se pudo abrir la carpeta"));
    EXPECT_TRUE(opener().isEmpty());
}

TEST_F(RecordingsScreenTest, AnEmptyFolderSaysSo) {
    core.effectiveFolder = empty.path();
    launch({960, 600});
    ASSERT_TRUE(press(window.get(), "Grabaciones"));
    ASSERT_TRUE(waitFor([&] { return showsText(root->screen(), "Aún no hay grabaciones"); }));
    takeScreenshot("grabaciones-vacia-960x600");
}

TEST_F(RecordingsScreenTest, RecentRecordingsAndTheRecordButtonOnTheConnectedScreen) {
    ASSERT_NO_FATAL_FAILURE(makeRecordings());
    // A fourth, older recording: the card shows the newest three.
    ASSERT_TRUE(
        QFile::copy(folder.filePath("Viaje a la costa.MKV"), folder.filePath("Antigua.mkv")));
    setAge(folder.filePath("Antigua.mkv"), 60 * 48);
    launch({1280, 800}, R"({"abrirAlConectar": false})");
    core.devices({{"falso-1", "device", "Pixel_7"}});
    ASSERT_TRUE(waitFor([&] { return dynamic_cast<ConnectedScreen*>(root->screen()) != nullptr; }));
    auto* c = dynamic_cast<ConnectedScreen*>(root->screen());
    const auto rows = [&] {
        QStringList names;
        for (QAbstractButton* b : c->findChildren<QAbstractButton*>()) {
            if (b->isVisibleTo(c) && b->accessibleName().startsWith("Reproducir ")) {
                names << b->accessibleName();
            }
        }
        return names;
    };
    ASSERT_TRUE(waitFor([&] {
        return rows().size() == 3 && !root->phones().recordings().loading();
    })) << rows().join(", ").toStdString();
    EXPECT_EQ(rows(),
              (QStringList{"Reproducir Pixel 7 2025-03-14 18-02-11", "Reproducir Viaje a la costa",
                           "Reproducir Partida de ajedrez con un nombre muy largo que no cabe"}));
    const Recording& first = root->phones().recordings().recordings()[0];
    EXPECT_EQ(button(c, rows()[0])->accessibleDescription(), "00:03 · " + first.detail());
    takeScreenshot("conectado-grabaciones-1280x800");

    ASSERT_TRUE(press(c, "Reproducir Viaje a la costa"));
    ASSERT_TRUE(waitFor([&] { return opener().size() == 1; }));
    EXPECT_EQ(opener()[0], encoded(folder.filePath("Viaje a la costa.MKV")));

    // Recording: the mirror opens first, then "grabar" starts; the events
    // turn the button into "Detener grabación", which stops it.
    ASSERT_TRUE(press(c, "Grabar pantalla"));
    ASSERT_TRUE(waitFor([&] { return core.calls("grabar").size() == 1; }));
    EXPECT_EQ(core.calls("grabar")[0].args.value("serial"), "falso-1");
    EXPECT_EQ(core.calls("grabar")[0].args.value("activo"), true);
    core.send(contract::RecordingEvent{"falso-1", contract::RecordingState::preparing, ""});
    core.send(
        contract::RecordingEvent{"falso-1", contract::RecordingState::recordingWithoutAudio, ""});
    ASSERT_TRUE(press(root->screen(), "Detener grabación"));
    EXPECT_TRUE(
        showsText(root->screen(), "Se está grabando sin sonido: el teléfono no entregó el audio."));
    takeScreenshot("conectado-grabando-1280x800");
    ASSERT_TRUE(waitFor([&] { return core.calls("grabar").size() == 2; }));
    EXPECT_EQ(core.calls("grabar")[1].args.value("activo"), false);

    // The finished file reloads the library: it heads the recent recordings.
    const QString saved = folder.filePath("Pixel 7 2025-03-14 18-20-00.mp4");
    ASSERT_TRUE(record(saved, "rgbtestsrc", {360, 800}, 1));
    core.videoInfos[saved] = readInfo(saved, {360, 800});
    core.send(
        contract::RecordingEvent{"falso-1", contract::RecordingState::saved, saved.toStdString()});
    core.send(contract::RecordingEvent{"falso-1", contract::RecordingState::finished, ""});
    ASSERT_TRUE(waitFor([&] {
        return rows().value(0) == "Reproducir Pixel 7 2025-03-14 18-20-00" &&
               button(root->screen(), "Grabar pantalla");
    })) << rows().join(", ").toStdString();

    ASSERT_TRUE(press(root->screen(), "Ver todas"));
    EXPECT_EQ(root->section(), ZelvoMirrorApp::kRecordingsSection);
    ASSERT_TRUE(waitFor([&] { return cards().size() == 5; })) << cards().join(", ").toStdString();
}

}  // namespace
}  // namespace zelvo::app
