// Screenshots: the frame's pixels in the exact integer conversion, the PNG
// file and its free name, and one screenshot at a time.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <atomic>
#include <latch>
#include <mutex>
#include <thread>

#include "core/platform/ffmpeg_handles.h"

extern "C" {
#include <libavutil/pixdesc.h>
}
#include "core/session/screenshot/screenshooter.h"
#include "core/session/screenshot/screenshot_file.h"
#include "core/session/screenshot/screenshot_picture.h"
#include "core/session/video/last_video_frame.h"

namespace zelvo {
namespace {

struct Yuv {
    int y, u, v;
};

// A frame of one colour; align 64 gives a 1080-wide picture 1088-byte rows.
FramePtr solidFrame(int width, int height, AVPixelFormat format, Yuv colour, int align = 64) {
    FramePtr frame(av_frame_alloc());
    frame->width = width;
    frame->height = height;
    frame->format = format;
    EXPECT_EQ(av_frame_get_buffer(frame.get(), align), 0);
    for (int y = 0; y < height; ++y)
        std::memset(frame->data[0] + y * frame->linesize[0], colour.y,
                    static_cast<std::size_t>(frame->linesize[0]));
    for (int y = 0; y < (height + 1) / 2; ++y) {
        uint8_t* row1 = frame->data[1] + y * frame->linesize[1];
        if (format == AV_PIX_FMT_NV12) {
            for (int x = 0; x < frame->linesize[1] / 2; ++x) {
                row1[2 * x] = static_cast<uint8_t>(colour.u);
                row1[2 * x + 1] = static_cast<uint8_t>(colour.v);
            }
        } else {
            std::memset(row1, colour.u, static_cast<std::size_t>(frame->linesize[1]));
            std::memset(frame->data[2] + y * frame->linesize[2], colour.v,
                        static_cast<std::size_t>(frame->linesize[2]));
        }
    }
    return frame;
}

TEST(ScreenshotPicture, StudioRangeColoursConvertExactly) {
    const struct {
        Yuv yuv;
        uint32_t argb;
    } cases[] = {
        {{16, 128, 128}, 0xFF000000},   // black
        {{235, 128, 128}, 0xFFFFFFFF},  // white
        {{126, 128, 128}, 0xFF808080},  // middle grey: (298 x 126 - 73888 + 69248) >> 8 = 128
        {{63, 102, 240}, 0xFFFF0100},   // BT.709 red; red clamps at 255
        {{0, 0, 0}, 0xFF004D00},        // red and blue clamp at 0, not wrapped; green 19808 >> 8
        {{255, 255, 255}, 0xFFFFB7FF},  // red and blue clamp at 255; green 47093 >> 8
    };
    for (const auto& c : cases) {
        EXPECT_EQ(studioYuvToRgb(c.yuv.y, c.yuv.u, c.yuv.v), c.argb)
            << c.yuv.y << "," << c.yuv.u << "," << c.yuv.v;
        for (const AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_NV12}) {
            const QImage picture = pictureFromFrame(*solidFrame(4, 4, format, c.yuv));
            ASSERT_EQ(picture.format(), QImage::Format_RGB32);
            EXPECT_EQ(picture.pixel(3, 3), c.argb) << av_get_pix_fmt_name(format);
        }
    }
}

TEST(ScreenshotPicture, KeepsTheFramesOwnWidthOverAPaddedBuffer) {
    const FramePtr frame = solidFrame(1080, 2400, AV_PIX_FMT_YUV420P, {235, 128, 128});
    ASSERT_EQ(frame->linesize[0], 1088);
    const QImage picture = pictureFromFrame(*frame);
    EXPECT_EQ(picture.size(), QSize(1080, 2400));
    EXPECT_EQ(picture.pixel(1079, 2399), 0xFFFFFFFF);
}

TEST(ScreenshotPicture, EachPixelTakesTheChromaOfItsTwoByTwoBlock) {
    for (const AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_NV12}) {
        FramePtr frame = solidFrame(4, 4, format, {126, 128, 128});
        // Chroma block (1, 1) gets full red: V = 240.
        if (format == AV_PIX_FMT_NV12)
            frame->data[1][frame->linesize[1] + 3] = 240;
        else
            frame->data[2][frame->linesize[2] + 1] = 240;
        const QImage picture = pictureFromFrame(*frame);
        const uint32_t grey = studioYuvToRgb(126, 128, 128);
        const uint32_t reddish = studioYuvToRgb(126, 128, 240);
        EXPECT_EQ(picture.pixel(1, 1), grey) << av_get_pix_fmt_name(format);
        EXPECT_EQ(picture.pixel(2, 1), grey);
        EXPECT_EQ(picture.pixel(1, 2), grey);
        for (const QPoint p : {QPoint(2, 2), QPoint(3, 2), QPoint(2, 3), QPoint(3, 3)})
            EXPECT_EQ(picture.pixel(p), reddish) << p.x() << "," << p.y();
    }
}

TEST(ScreenshotPicture, OtherFormatsGiveNoPicture) {
    FramePtr frame(av_frame_alloc());
    frame->width = 4;
    frame->height = 4;
    frame->format = AV_PIX_FMT_RGB24;
    ASSERT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    EXPECT_TRUE(pictureFromFrame(*frame).isNull());
}

TEST(ScreenshotFile, NamesByTheMinuteAndNumbersTakenNames) {
    QTemporaryDir dir;
    const QString stem =
        screenshotStem(QDateTime(QDate(2025, 1, 2), QTime(10, 30, 59), Qt::LocalTime));
    EXPECT_EQ(stem, "Captura 2025-01-02 10-30");
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(0xFF336699);
    const std::string first = savePngWithFreeName(picture, dir.path(), stem);
    const std::string second = savePngWithFreeName(picture, dir.path(), stem);
    const std::string third = savePngWithFreeName(picture, dir.path(), stem);
    EXPECT_EQ(first, dir.filePath("Captura 2025-01-02 10-30.png").toStdString());
    EXPECT_EQ(second, dir.filePath("Captura 2025-01-02 10-30 (2).png").toStdString());
    EXPECT_EQ(third, dir.filePath("Captura 2025-01-02 10-30 (3).png").toStdString());
    const QImage read(QString::fromStdString(second));
    EXPECT_EQ(read.pixel(7, 7), 0xFF336699);
}

// A file manager's thumbnailer opens a new picture as soon as its name
// appears: the name must never show a half-written file. A reader polls the
// name while a large picture is saved; whenever the file is there it is whole.
// A dangling link at the first name takes that name and is not written through.
TEST(ScreenshotFile, ThePictureAppearsOnlyWholeAndNeverThroughALink) {
    QTemporaryDir dir;
    const QString elsewhere = dir.filePath("elsewhere.png");
    ASSERT_TRUE(QFile::link(elsewhere, dir.filePath("Captura x.png")));
    QImage picture(2400, 2400, QImage::Format_RGB32);
    QRandomGenerator noise(7);  // noise compresses badly: the save takes a while
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            row[x] = noise.generate() | 0xFF000000;
    }
    const QString final = dir.filePath("Captura x (2).png");
    std::atomic<bool> saved{false};
    std::atomic<int> looks{0}, broken{0};
    std::thread reader([&] {
        while (!saved) {
            if (QFileInfo::exists(final)) {
                ++looks;
                if (QImageReader(final).read().size() != QSize(2400, 2400))
                    ++broken;
            }
        }
    });
    const std::string path = savePngWithFreeName(picture, dir.path(), "Captura x");
    saved = true;
    reader.join();
    EXPECT_EQ(path, final.toStdString());
    EXPECT_EQ(broken, 0) << "of " << looks << " looks at the name while saving";
    EXPECT_FALSE(QFileInfo::exists(elsewhere)) << "written through the dangling link";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2)
        << "the link and the picture, no leftover";
}

TEST(ScreenshotFile, AFolderThatCannotBeWrittenLeavesNoFile) {
    QTemporaryDir dir;
    QImage picture(8, 8, QImage::Format_RGB32);
    EXPECT_EQ(savePngWithFreeName(picture, dir.filePath("missing"), "Captura x"), "");
    EXPECT_EQ(savePngWithFreeName(picture, "", "Captura x"), "");
    EXPECT_EQ(savePngWithFreeName(QImage(), dir.path(), "Captura x"), "");
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

class ScreenshooterTest : public testing::Test {
  protected:
    struct Outcome {
        std::string path;
        QImage picture;
    };

    std::vector<Outcome> outcomes() {
        std::lock_guard guard(mutex);
        return done;
    }
    void waitForOutcomes(std::size_t count) {
        for (int i = 0; i < 500 && outcomes().size() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    QTemporaryDir dir;
    LastVideoFrame frame;
    std::mutex mutex;
    std::vector<Outcome> done;
    Screenshooter shooter{frame, [this] { return dir.path().toStdString(); },
                          [this](std::string path, QImage picture) {
                              std::lock_guard guard(mutex);
                              done.push_back({std::move(path), std::move(picture)});
                          }};
};

TEST_F(ScreenshooterTest, WithoutAFrameNothingIsSaved) {
    EXPECT_TRUE(shooter.take());
    waitForOutcomes(1);
    shooter.stop();
    ASSERT_EQ(outcomes().size(), 1u);
    EXPECT_EQ(outcomes()[0].path, "");
    EXPECT_TRUE(outcomes()[0].picture.isNull());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(ScreenshooterTest, SavesTheLastFrameAndDropsARequestWhileBusy) {
    frame.keep(*solidFrame(360, 800, AV_PIX_FMT_YUV420P, {235, 128, 128}));
    EXPECT_TRUE(shooter.take());
    EXPECT_FALSE(shooter.take());  // the same second: one screenshot
    waitForOutcomes(1);
    shooter.stop();
    ASSERT_EQ(outcomes().size(), 1u);
    const Outcome saved = outcomes()[0];
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(saved.path)).fileName().startsWith("Captura "));
    const QImage file(QString::fromStdString(saved.path));
    EXPECT_EQ(file.size(), QSize(360, 800));
    EXPECT_EQ(file.pixel(359, 799), 0xFFFFFFFF);
    EXPECT_EQ(saved.picture.size(), QSize(360, 800));

    EXPECT_TRUE(shooter.take());  // free again once done
    waitForOutcomes(2);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

}  // namespace
}  // namespace zelvo
