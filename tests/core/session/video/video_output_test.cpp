#include "core/session/video/video_output.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <QtTest/QTest>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "core/platform/ffmpeg_handles.h"
#include "core/platform/socket.h"
#include "core/session/session_failure.h"
#include "core/session/video/letterbox.h"
#include "core/session/video/video_packet_reader.h"
#include "core/session/video/window_frame_sink.h"
#include "tests/core/session/control_test_support.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace zelvo {
namespace {

constexpr int kAreaWidth = 200, kAreaHeight = 300;
constexpr uint8_t kY = 120, kU = 100, kV = 170;

// The session thread stand-in: runs tasks one by one on a named thread that
// the owner joins; the GL context lives there.
class SessionThread {
  public:
    SessionThread() : thread_([this] { loop(); }) {}
    ~SessionThread() {
        {
            std::lock_guard guard(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    template <typename F>
    auto run(F task) -> decltype(task()) {
        std::packaged_task<decltype(task())()> packaged(std::move(task));
        auto result = packaged.get_future();
        {
            std::lock_guard guard(lock_);
            tasks_.emplace_back([&packaged] { packaged(); });
        }
        wake_.notify_all();
        return result.get();
    }

  private:
    void loop() {
        pthread_setname_np(pthread_self(), "video-session");
        std::unique_lock guard(lock_);
        for (;;) {
            wake_.wait(guard, [this] { return stopping_ || !tasks_.empty(); });
            if (tasks_.empty())
                return;
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            guard.unlock();
            task();
            guard.lock();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::thread thread_;
};

// A decoder-like frame in one colour, planar 4:2:0 or NV12 (what hardware
// decoding gives), with rows padded to the allocator's alignment and the
// padding filled with white, so an upload that ignored the row pitch would
// show it. Other formats are left unfilled.
FramePtr solidFrame(int width, int height, int format = AV_PIX_FMT_YUV420P) {
    FramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 64) < 0)
        return nullptr;
    const bool nv12 = format == AV_PIX_FMT_NV12;
    if (format != AV_PIX_FMT_YUV420P && !nv12)
        return frame;
    const uint8_t values[3] = {kY, kU, kV};
    for (int plane = 0; plane < (nv12 ? 2 : 3); ++plane) {
        const int samples = plane == 0 ? width : (width + 1) / 2;
        const int rows = plane == 0 ? height : (height + 1) / 2;
        for (int row = 0; row < rows; ++row) {
            uint8_t* line = frame->data[plane] + row * frame->linesize[plane];
            std::memset(line, 255, static_cast<std::size_t>(frame->linesize[plane]));
            for (int i = 0; i < samples; ++i) {
                if (nv12 && plane == 1) {
                    line[2 * i] = kU;
                    line[2 * i + 1] = kV;
                } else {
                    line[i] = values[plane];
                }
            }
        }
    }
    return frame;
}

// BT.709 studio range to full-range RGB, worked out in doubles.
QColor expectedColour() {
    const double y = (kY - 16) * 255.0 / 219.0;
    const double cb = (kU - 128) * 255.0 / 224.0;
    const double cr = (kV - 128) * 255.0 / 224.0;
    const auto clamp = [](double v) {
        return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0)));
    };
    return QColor(clamp(y + 1.5748 * cr), clamp(y - 0.18733 * cb - 0.46812 * cr),
                  clamp(y + 1.8556 * cb));
}

::testing::AssertionResult colourNear(const QImage& image, int x, int y, QColor expected,
                                      int tolerance) {
    const QColor got = image.pixelColor(x, y);
    if (std::abs(got.red() - expected.red()) <= tolerance &&
        std::abs(got.green() - expected.green()) <= tolerance &&
        std::abs(got.blue() - expected.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel " << x << "," << y << " is " << got.red() << "," << got.green() << ","
           << got.blue() << ", expected " << expected.red() << "," << expected.green() << ","
           << expected.blue();
}

class VideoOutputTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(std::getenv("DISPLAY")) << "needs an X display with OpenGL (Xvfb)";
        static int argc = 1;
        static char name[] = "video_output_tests";
        static char* argv[] = {name, nullptr};
        app_ = new QGuiApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        delete app_;
        app_ = nullptr;
    }

    void SetUp() override {
        window_.resize(kAreaWidth, kAreaHeight);
        VideoOutput::prepareWindow(window_);
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
        area_.setAreaSize(kAreaWidth, kAreaHeight);
        ASSERT_TRUE(session_.run([this] { return output_.create(&window_).ok(); }));
    }
    void TearDown() override {
        session_.run([this] { output_.release(); });
    }

    QImage grab() {
        QCoreApplication::processEvents();
        return window_.screen()->grabWindow(window_.winId()).toImage();
    }

    static inline QGuiApplication* app_ = nullptr;
    QWindow window_;
    VideoArea area_;
    VideoOutput output_{area_};
    SessionThread session_;
};

struct FrameCase {
    int width, height, format;
};
// Bars above and below, bars left and right, and a hardware decoder's NV12
// frame.
constexpr FrameCase kLetterboxCases[] = {
    {90, 60, AV_PIX_FMT_YUV420P}, {50, 150, AV_PIX_FMT_YUV420P}, {70, 90, AV_PIX_FMT_NV12}};

// A solid frame of width x height drawn into the whole area: the picture's
// corners and centre in the expected colour, black bars that end exactly at
// the picture's edges.
void expectSolidLetterbox(const QImage& image, int width, int height) {
    ASSERT_EQ(image.size(), QSize(kAreaWidth, kAreaHeight));
    const PixelRect picture = letterbox(width, height, kAreaWidth, kAreaHeight);
    const int left = picture.left, top = picture.top;
    const int right = left + picture.width - 1, bottom = top + picture.height - 1;
    const QColor colour = expectedColour();
    for (const auto& [x, y] :
         {std::pair(left, top), std::pair(right, top), std::pair(left, bottom),
          std::pair(right, bottom), std::pair((left + right) / 2, (top + bottom) / 2)})
        EXPECT_TRUE(colourNear(image, x, y, colour, 3));
    const QColor black(0, 0, 0);
    if (top > 0) {
        EXPECT_TRUE(colourNear(image, left, top - 1, black, 0));
        EXPECT_TRUE(colourNear(image, right, bottom + 1, black, 0));
        EXPECT_TRUE(colourNear(image, 0, 0, black, 0));
    } else {
        EXPECT_TRUE(colourNear(image, left - 1, top, black, 0));
        EXPECT_TRUE(colourNear(image, right + 1, bottom, black, 0));
        EXPECT_TRUE(colourNear(image, kAreaWidth - 1, kAreaHeight - 1, black, 0));
    }
}

TEST_F(VideoOutputTest, DrawsTheFrameInTheLetterboxAndBlackBars) {
    for (const auto& [width, height, format] : kLetterboxCases) {
        SCOPED_TRACE(::testing::Message() << width << "x" << height << " format " << format);
        const FramePtr frame = solidFrame(width, height, format);
        ASSERT_TRUE(frame);
        ASSERT_TRUE(session_.run([&] { return output_.present(*frame); }));
        expectSolidLetterbox(grab(), width, height);
    }
    EXPECT_EQ(output_.presentedFrames(), 3u);
    EXPECT_FALSE(output_.lost());
}

TEST_F(VideoOutputTest, RedrawShowsTheLastFrameAtTheNewAreaSize) {
    EXPECT_FALSE(session_.run([&] { return output_.redraw(); }));  // nothing uploaded yet
    const FramePtr frame = solidFrame(90, 60);
    ASSERT_TRUE(session_.run([&] { return output_.present(*frame); }));
    // The window grows; no new frame comes, the last one is drawn again.
    window_.resize(kAreaWidth, kAreaHeight + 60);
    area_.setAreaSize(kAreaWidth, kAreaHeight + 60);
    QCoreApplication::processEvents();
    ASSERT_TRUE(session_.run([&] { return output_.redraw(); }));
    const QImage image = grab();
    ASSERT_EQ(image.height(), kAreaHeight + 60);
    const PixelRect picture = letterbox(90, 60, kAreaWidth, kAreaHeight + 60);
    EXPECT_TRUE(colourNear(image, picture.left + picture.width / 2,
                           picture.top + picture.height / 2, expectedColour(), 3));
    EXPECT_TRUE(colourNear(image, 0, picture.top - 1, QColor(0, 0, 0), 0));
    EXPECT_TRUE(colourNear(image, 0, picture.top + picture.height, QColor(0, 0, 0), 0));
    EXPECT_EQ(output_.presentedFrames(), 2u);
}

TEST_F(VideoOutputTest, EmptyAreaCountsAsShownWithoutDrawing) {
    const FramePtr frame = solidFrame(90, 60);
    area_.setAreaSize(0, 0);
    EXPECT_TRUE(session_.run([&] { return output_.present(*frame); }));
    EXPECT_EQ(output_.presentedFrames(), 0u);
    area_.setAreaSize(kAreaWidth, kAreaHeight);
    EXPECT_TRUE(session_.run([&] { return output_.present(*frame); }));
    EXPECT_EQ(output_.presentedFrames(), 1u);
}

TEST_F(VideoOutputTest, FenceTellsWhenTheGpuFinishedTheFrame) {
    const FramePtr frame = solidFrame(90, 60);
    EXPECT_EQ(session_.run([&] { return output_.finishedFrames(); }), 0u);
    ASSERT_TRUE(session_.run([&] { return output_.present(*frame); }));
    ASSERT_TRUE(session_.run([&] { return output_.present(*frame); }));
    EXPECT_TRUE(session_.run([&] { return output_.waitForGpu(std::chrono::seconds(5)); }));
    EXPECT_EQ(session_.run([&] { return output_.finishedFrames(); }), 2u);
}

TEST_F(VideoOutputTest, FramesItCannotShowAreRefusedWithoutLosingTheContext) {
    const FramePtr rgb = solidFrame(90, 60, AV_PIX_FMT_RGB24);
    ASSERT_TRUE(rgb);
    EXPECT_FALSE(session_.run([&] { return output_.present(*rgb); }));
    EXPECT_FALSE(output_.lost());
    EXPECT_EQ(output_.presentedFrames(), 0u);
}

TEST_F(VideoOutputTest, CreateWithoutAWindowFails) {
    VideoOutput other(area_);
    const auto created = session_.run([&] { return other.create(nullptr); });
    ASSERT_FALSE(created.ok());
    EXPECT_EQ(created.error(), SessionFailure::noGpuOutput);
    EXPECT_FALSE(session_.run([&] { return other.present(*solidFrame(90, 60)); }));
}

// A frame whose luma and chroma all change smoothly (no edges that two
// scaling filters could draw differently), planar 4:2:0.
FramePtr gradientFrame(int width, int height) {
    FramePtr frame = solidFrame(width, height);
    const int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            frame->data[0][row * frame->linesize[0] + x] =
                static_cast<uint8_t>(30 + 190 * (x + row) / (width + height));
    for (int row = 0; row < chromaHeight; ++row)
        for (int x = 0; x < chromaWidth; ++x) {
            frame->data[1][row * frame->linesize[1] + x] =
                static_cast<uint8_t>(60 + 140 * row / chromaHeight);
            frame->data[2][row * frame->linesize[2] + x] =
                static_cast<uint8_t>(200 - 140 * x / chromaWidth);
        }
    return frame;
}

// The OpenGL and the CPU path drawing into the same window and area.
class OutputPathsTest : public VideoOutputTest {
  protected:
    QImage drawThrough(OutputPath path, const AVFrame& frame) {
        std::unique_ptr<WindowFrameSink> sink;
        const bool shown = session_.run([&] {
            sink = std::make_unique<WindowFrameSink>(&window_, area_, path);
            return sink->open().ok() && sink->path() == path && sink->present(frame) &&
                   sink->waitForGpu(std::chrono::seconds(5));
        });
        QImage image = grab();
        session_.run([&] { sink.reset(); });
        EXPECT_TRUE(shown);
        return image;
    }
};

TEST_F(OutputPathsTest, CpuPathDrawsTheLetterboxAndColoursOfTheDesign) {
    for (const auto& [width, height, format] : kLetterboxCases) {
        SCOPED_TRACE(::testing::Message() << width << "x" << height << " format " << format);
        const FramePtr frame = solidFrame(width, height, format);
        ASSERT_TRUE(frame);
        expectSolidLetterbox(drawThrough(OutputPath::Cpu, *frame), width, height);
    }
}

// Where OpenGL draws on the CPU (as under Xvfb), every window the program
// opens takes the CPU path: the first by asking OpenGL, the later ones by
// what the first found, without a context of their own.
TEST_F(OutputPathsTest, OnASoftwareRendererEveryWindowTakesTheCpuPath) {
    const FramePtr frame = solidFrame(90, 60);
    ASSERT_TRUE(frame);
    for (int opened = 0; opened < 2; ++opened) {
        SCOPED_TRACE(opened);
        std::unique_ptr<WindowFrameSink> sink;
        OutputPath chosen = OutputPath::Auto;
        bool software = false;
        ASSERT_TRUE(session_.run([&] {
            sink = std::make_unique<WindowFrameSink>(&window_, area_, OutputPath::Auto);
            const bool ok = sink->open().ok();
            chosen = sink->path();
            software = sink->softwareOpenGl();
            return ok && sink->present(*frame);
        }));
        expectSolidLetterbox(grab(), 90, 60);
        session_.run([&] { sink.reset(); });
        EXPECT_EQ(chosen, OutputPath::Cpu);
        EXPECT_TRUE(software);
    }
}

// The same decoded frame through both paths: the same bars to the pixel,
// and inside the picture every channel within 6 of the other path and 2.5
// on average. The CPU path interpolates chroma across pairs of output
// pixels where OpenGL samples it per pixel (interpolating it per pixel
// costs the scaler three times as long); on this frame's steep chroma
// slopes that is 2 levels of 255 on average. The picture's outermost
// pixels, where each filter meets the frame's edge its own way, within 12.
TEST_F(OutputPathsTest, BothPathsShowTheSameFrameAlike) {
    for (const auto& [width, height] : {std::pair(120, 80), std::pair(64, 150)}) {
        SCOPED_TRACE(::testing::Message() << width << "x" << height);
        const FramePtr frame = gradientFrame(width, height);
        const QImage gl = drawThrough(OutputPath::OpenGl, *frame);
        const QImage cpu = drawThrough(OutputPath::Cpu, *frame);
        ASSERT_EQ(gl.size(), QSize(kAreaWidth, kAreaHeight));
        ASSERT_EQ(cpu.size(), gl.size());
        const PixelRect picture = letterbox(width, height, kAreaWidth, kAreaHeight);
        int worstInside = 0, worstEdge = 0, barsDiffering = 0;
        double sumInside = 0;
        for (int y = 0; y < kAreaHeight; ++y) {
            for (int x = 0; x < kAreaWidth; ++x) {
                const QColor a = gl.pixelColor(x, y), b = cpu.pixelColor(x, y);
                const int difference =
                    std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                              std::abs(a.blue() - b.blue())});
                const bool inside = x >= picture.left && x < picture.left + picture.width &&
                                    y >= picture.top && y < picture.top + picture.height;
                const bool edge = x == picture.left || x == picture.left + picture.width - 1 ||
                                  y == picture.top || y == picture.top + picture.height - 1;
                if (!inside)
                    barsDiffering += difference != 0 || a != QColor(0, 0, 0);
                else if (edge)
                    worstEdge = std::max(worstEdge, difference);
                else
                    worstInside = std::max(worstInside, difference);
                if (inside && !edge)
                    sumInside += difference;
            }
        }
        EXPECT_EQ(barsDiffering, 0);
        EXPECT_LE(worstInside, 6);
        EXPECT_LE(sumInside / ((picture.width - 2) * (picture.height - 2)), 2.5);
        EXPECT_LE(worstEdge, 12);
    }
}

// A live resize while the phone sends nothing: the session thread, waiting
// for the next packet, draws the last frame again at the new size at once.
TEST_F(OutputPathsTest, AResizeRedrawsTheLastFrameWhileNoPacketComes) {
    for (const OutputPath path : {OutputPath::OpenGl, OutputPath::Cpu}) {
        SCOPED_TRACE(path == OutputPath::Cpu ? "CPU path" : "OpenGL path");
        window_.resize(kAreaWidth, kAreaHeight);
        area_.setAreaSize(kAreaWidth, kAreaHeight);
        test::SocketPair sockets = test::makeSocketPair();
        std::unique_ptr<WindowFrameSink> sink;
        std::unique_ptr<VideoPacketReader> reader;
        const FramePtr frame = solidFrame(90, 60);
        ASSERT_TRUE(session_.run([&] {
            sink = std::make_unique<WindowFrameSink>(&window_, area_, path);
            reader = std::make_unique<VideoPacketReader>(sockets.ours.get(), nullptr, sink.get());
            return sink->open().ok() && sink->path() == path && sink->present(*frame);
        }));
        // The session thread now waits for the next packet.
        auto waiting = std::async(std::launch::async,
                                  [&] { return session_.run([&] { return reader->next(); }); });

        const int taller = kAreaHeight + 80;
        window_.resize(kAreaWidth, taller);
        area_.setAreaSize(kAreaWidth, taller);
        const PixelRect picture = letterbox(90, 60, kAreaWidth, taller);
        const auto redrawn = [&] {
            const QImage image = grab();
            return image.height() == taller &&
                   colourNear(image, kAreaWidth / 2, picture.top + picture.height / 2,
                              expectedColour(), 3) &&
                   colourNear(image, kAreaWidth / 2, picture.top - 1, QColor(0, 0, 0), 0) &&
                   colourNear(image, kAreaWidth / 2, taller - 1, QColor(0, 0, 0), 0);
        };
        EXPECT_TRUE(QTest::qWaitFor(redrawn, 5000));
        EXPECT_EQ(waiting.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

        // A packet ends the wait as before.
        ASSERT_TRUE(platform::sendAll(sockets.peer.get(),
                                      test::hexBytes("80 00 00 00 00 00 00 5A 00 00 00 3C")));
        EXPECT_TRUE(std::holds_alternative<SessionPacket>(waiting.get()));
        session_.run([&] {
            reader.reset();
            sink.reset();
        });
    }
}

}  // namespace
}  // namespace zelvo
