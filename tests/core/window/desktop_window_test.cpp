// The phone window used as on a desktop: a real window manager (openbox) on
// the test's display and mouse and keys sent through the X server (XTEST).
// The test plays the session: it draws the picture into the video child with
// its own OpenGL context and pushes the session's states.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QScreen>
#include <QToolTip>
#include <QWindow>
#include <QtTest/QTest>
#include <atomic>
#include <cstring>
#include <thread>

#include "core/platform/ffmpeg_handles.h"
#include "core/platform/socket.h"
#include "core/session/video/letterbox.h"
#include "core/session/video/video_packet_reader.h"
#include "core/session/video/window_frame_sink.h"
#include "core/window/chrome_texts.h"
#include "core/window/notice_widget.h"
#include "core/window/phone_window.h"
#include "core/window/reconnect_veil.h"
#include "core/window/toolbar_buttons.h"
#include "tests/core/window/window_test_support.h"
#include "tests/support/desktop_session.h"

namespace zelvo::test {
namespace {

const QColor kPicture(200, 40, 60);

bool near(QRgb pixel, const QColor& colour, int tolerance = 12) {
    return std::abs(qRed(pixel) - colour.red()) + std::abs(qGreen(pixel) - colour.green()) +
               std::abs(qBlue(pixel) - colour.blue()) <=
           tolerance;
}

class DesktopWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!desktop.ready())
            GTEST_SKIP() << desktop.problem().toStdString();
        window = std::make_unique<PhoneWindow>(host);
        window->show();
        // Generous: the first test of a busy run also waits for the window
        // manager to frame the window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 20000));
        ASSERT_TRUE(DesktopSession::waitUntil([&] { return window->isActiveWindow(); }));
        DesktopSession::settle(200);
    }
    void TearDown() override {
        context.reset();
        window.reset();
    }

    // Draws the "picture": the whole video child in one colour, as the
    // session's output would, then no more frames.
    void drawPicture(const QColor& colour) {
        QWindow* video = window->videoWindow();
        if (!context) {
            context = std::make_unique<QOpenGLContext>();
            context->setFormat(video->requestedFormat());
            ASSERT_TRUE(context->create());
        }
        ASSERT_TRUE(context->makeCurrent(video));
        QOpenGLFunctions* gl = context->functions();
        const qreal dpr = video->devicePixelRatio();
        gl->glViewport(0, 0, int(video->width() * dpr), int(video->height() * dpr));
        gl->glClearColor(colour.redF(), colour.greenF(), colour.blueF(), 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        context->swapBuffers(video);
        gl->glFinish();
        context->doneCurrent();
        DesktopSession::settle(100);
    }

    QPoint buttonCentre(int id) const {
        for (const ToolbarButton& b : window->chromeLayout().buttons)
            if (b.id == id) {
                const double s = window->chromeLayout().scale;
                return window->mapToGlobal(QPoint(int((b.rect.left + b.rect.right) / 2 / s),
                                                  int((b.rect.top + b.rect.bottom) / 2 / s)));
            }
        throw std::runtime_error("no such button");
    }
    const ToolbarButton& buttonOf(int id) const {
        for (const ToolbarButton& b : window->chromeLayout().buttons)
            if (b.id == id)
                return b;
        throw std::runtime_error("no such button");
    }
    // A point of the title bar left of its buttons, in global coordinates.
    QPoint caption() const { return window->mapToGlobal(QPoint(window->width() - 160, 12)); }
    // The video area in the window's logical coordinates.
    QRect videoRect() const {
        const Box& v = window->chromeLayout().videoArea;
        const double s = window->chromeLayout().scale;
        return QRect(int(v.left / s), int(v.top / s), int(v.width() / s), int(v.height() / s));
    }
    static void save(const QImage& image, const QString& name) {
        QDir().mkpath(QStringLiteral(ZELVO_SCREENSHOT_DIR));
        image.save(QStringLiteral(ZELVO_SCREENSHOT_DIR "/") + name + ".png");
    }

    DesktopSession desktop;
    FakeHost host;
    std::unique_ptr<PhoneWindow> window;
    std::unique_ptr<QOpenGLContext> context;
};

TEST_F(DesktopWindowTest, TitleBarDoubleClicksMaximiseAndRestoreEveryTime) {
    for (int round = 0; round < 6; ++round) {
        const bool wasMaximized = window->isMaximized();
        desktop.doubleClick(caption());
        EXPECT_TRUE(DesktopSession::waitUntil([&] {
            return window->isMaximized() != wasMaximized;
        })) << "round "
            << round;
        DesktopSession::settle(250);
    }
}

TEST_F(DesktopWindowTest, ADragMovesAndAMaximisedWindowComesBackUnderThePointer) {
    const QPoint from = window->pos();
    const QPoint grip = caption();
    desktop.drag(grip, grip + QPoint(120, 60));
    EXPECT_TRUE(DesktopSession::waitUntil([&] { return window->pos() == from + QPoint(120, 60); }))
        << window->pos().x() << "," << window->pos().y();

    const QSize normal = window->size();
    window->showMaximized();
    ASSERT_TRUE(DesktopSession::waitUntil([&] { return window->isMaximized(); }));
    DesktopSession::settle(200);
    const QPoint top = caption();
    desktop.drag(top, top + QPoint(-300, 250));
    EXPECT_TRUE(DesktopSession::waitUntil([&] {
        return !window->isMaximized() && window->size() == normal &&
               window->geometry().contains(top + QPoint(-300, 250));
    })) << window->geometry().x()
        << "," << window->geometry().y();
}

// Enter and leave full screen by the toolbar and Esc: the window system's
// own state, with the hint to leave for a few seconds.
TEST_F(DesktopWindowTest, FullScreenIsTheWindowSystemsStateWithALeaveHint) {
    const QRect before = window->geometry();
    desktop.click(buttonCentre(kButtonFullScreen));
    ASSERT_TRUE(window->isFullScreenMode());
    ASSERT_TRUE(DesktopSession::waitUntil(
        [&] { return desktop.hasWindowState(*window, "_NET_WM_STATE_FULLSCREEN"); }));
    EXPECT_TRUE(DesktopSession::waitUntil(
        [&] { return window->geometry() == window->screen()->geometry(); }));
    ASSERT_NE(window->notice(), nullptr);
    EXPECT_TRUE(window->notice()->isVisible());
    EXPECT_EQ(window->notice()->text(), "Esc para salir");
    save(DesktopSession::grab(*window).scaled(480, 270), "pantalla-completa-aviso");
    EXPECT_TRUE(DesktopSession::waitUntil([&] { return !window->notice()->isVisible(); }, 6000));
    desktop.key("Escape");
    EXPECT_TRUE(DesktopSession::waitUntil(
        [&] { return !desktop.hasWindowState(*window, "_NET_WM_STATE_FULLSCREEN"); }));
    EXPECT_TRUE(DesktopSession::waitUntil([&] { return window->geometry() == before; }))
        << window->geometry().width() << "x" << window->geometry().height();
    EXPECT_TRUE(host.sent().empty());  // Esc only left full screen
}

// While the phone is away the picture stays, under a shade and a badge the
// window lays over it; the buttons that need the phone are off.
TEST_F(DesktopWindowTest, ReconnectingLaysAVeilOverTheKeptPictureAndStopsPhoneButtons) {
    drawPicture(kPicture);
    const QRect video = videoRect();
    const QImage live = DesktopSession::grab(*window);
    EXPECT_TRUE(near(live.pixel(video.center()), kPicture));
    save(live, "reconectando-antes");

    window->showStats({});
    ASSERT_NE(window->reconnectVeil(), nullptr);
    ASSERT_TRUE(DesktopSession::waitUntil([&] { return window->reconnectVeil()->isVisible(); }));
    DesktopSession::settle(150);
    const QImage away = DesktopSession::grab(*window);
    save(away, "reconectando");
    EXPECT_EQ(window->reconnectVeil()->text(), "Reconectando…");
    // Fine lines of shade with the picture between them, away from the badge.
    const QPoint probe(video.left() + 20, video.top() + 40);
    int shade = 0, picture = 0;
    for (int y = probe.y(); y < probe.y() + 20; ++y) {
        shade += near(away.pixel(probe.x(), y), QColor(14, 16, 20)) ? 1 : 0;
        picture += near(away.pixel(probe.x(), y), kPicture) ? 1 : 0;
    }
    EXPECT_EQ(shade, 10);
    EXPECT_EQ(picture, 10);
    // The badge at the centre is opaque.
    EXPECT_FALSE(near(away.pixel(video.center()), kPicture));

    for (int id : {kButtonHome, kButtonBack, kButtonScreenshot, kButtonRotate})
        EXPECT_FALSE(buttonOf(id).enabled) << id;
    EXPECT_TRUE(buttonOf(kButtonFullScreen).enabled);
    EXPECT_TRUE(buttonOf(kButtonSettings).enabled);
    desktop.click(buttonCentre(kButtonHome));
    desktop.click(buttonCentre(kButtonScreenshot));
    EXPECT_TRUE(host.sent().empty());
    EXPECT_TRUE(host.actions.empty());

    window->showStats({30, true, 0});
    EXPECT_TRUE(DesktopSession::waitUntil([&] { return !window->reconnectVeil()->isVisible(); }));
    desktop.click(buttonCentre(kButtonHome));
    EXPECT_EQ(host.sent(), (std::vector<Sent>{keyEvent(0, 3), keyEvent(1, 3)}));
}

// A tooltip over a still picture leaves nothing behind when it goes.
TEST_F(DesktopWindowTest, TheStillPictureComesBackWhereATooltipWas) {
    drawPicture(kPicture);
    desktop.moveTo(buttonCentre(kButtonBack));
    ASSERT_TRUE(DesktopSession::waitUntil([&] { return QToolTip::isVisible(); }, 2000));
    DesktopSession::settle(150);
    // A window over the whole picture, then gone, as a long tooltip would be.
    QWidget cover(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    cover.setStyleSheet("background: white;");
    cover.setGeometry(QRect(window->mapToGlobal(videoRect().topLeft()), videoRect().size()));
    cover.show();
    DesktopSession::settle(200);
    cover.hide();
    desktop.moveTo(window->mapToGlobal(QPoint(window->width() - 150, 12)));
    DesktopSession::settle(300);
    const QImage after = DesktopSession::grab(*window);
    save(after, "video-tras-tooltip");
    const QRect video = videoRect();
    int kept = 0, all = 0;
    for (int y = video.top() + 4; y < video.bottom() - 4; y += 7)
        for (int x = video.left() + 4; x < video.right() - 4; x += 7, ++all)
            kept += near(after.pixel(x, y), kPicture) ? 1 : 0;
    EXPECT_EQ(kept, all);
}

TEST_F(DesktopWindowTest, EnabledButtonsShowTheHandLikeTheMainWindow) {
    desktop.moveTo(buttonCentre(kButtonHome));
    EXPECT_TRUE(DesktopSession::waitUntil(
        [&] { return window->cursor().shape() == Qt::PointingHandCursor; }));
    desktop.moveTo(caption());
    EXPECT_TRUE(
        DesktopSession::waitUntil([&] { return window->cursor().shape() == Qt::ArrowCursor; }));
    desktop.moveTo(window->mapToGlobal(QPoint(window->width() - 2, window->height() / 2)));
    EXPECT_TRUE(
        DesktopSession::waitUntil([&] { return window->cursor().shape() == Qt::SizeHorCursor; }));
}

// A live resize from the corner: at every step the video child fills the new
// video area and publishes its size.
TEST_F(DesktopWindowTest, TheVideoFollowsEveryStepOfALiveResize) {
    const QPoint corner = window->mapToGlobal(QPoint(window->width() - 2, window->height() - 2));
    desktop.moveTo(corner);
    desktop.press();
    for (int step = 1; step <= 6; ++step) {
        desktop.moveTo(corner + QPoint(step * 15, step * 20));
        DesktopSession::settle(60);
        const Box& v = window->chromeLayout().videoArea;
        EXPECT_EQ(window->videoArea().size(), (std::pair{v.width(), v.height()})) << step;
    }
    desktop.release();
    EXPECT_TRUE(DesktopSession::waitUntil([&] { return window->width() > 480; }))
        << window->width();
}

// The real output shows one frame, then the phone sends nothing more while
// the user resizes the window from its corner: at every step the session
// thread, waiting for the next packet, draws that frame again letterboxed
// into the new video area (black bars at the new place, no old pixels).
TEST_F(DesktopWindowTest, ALiveResizeRedrawsTheLastFrameAtEveryStep) {
    // A wide frame in the tall video area: bars above and below.
    FramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = 120;
    frame->height = 80;
    ASSERT_GE(av_frame_get_buffer(frame.get(), 64), 0);
    const uint8_t yuv[3] = {81, 90, 240};  // studio-range red: RGB 255, 24, 0
    for (int plane = 0; plane < 3; ++plane)
        std::memset(frame->data[plane], yuv[plane],
                    static_cast<std::size_t>(frame->linesize[plane] * (plane ? 40 : 80)));
    const QColor red(255, 24, 0);

    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    platform::UniqueFd ours(fds[0]), phone(fds[1]);
    std::atomic<bool> shown{false};
    std::thread session([&] {
        WindowFrameSink sink(window->videoWindow(), window->videoArea());
        if (!sink.open() || !sink.present(*frame))
            return;
        shown = true;
        VideoPacketReader reader(ours.get(), nullptr, &sink);
        while (!std::holds_alternative<SessionFailure>(reader.next())) {
        }
    });
    const bool started = DesktopSession::waitUntil([&] { return shown.load(); });
    EXPECT_TRUE(started);

    // Rows just outside and inside the picture's top edge, at its centre.
    const auto redrawn = [&](int step) {
        const QRect video = videoRect();
        const auto [areaWidth, areaHeight] = window->videoArea().size();
        const PixelRect picture = letterbox(120, 80, areaWidth, areaHeight);
        const double dpr = window->devicePixelRatioF();
        const QImage image = DesktopSession::grab(*window);
        const int x = video.left() + int((picture.left + picture.width / 2) / dpr);
        const int above = video.top() + int((picture.top - 3) / dpr);
        const int inside = video.top() + int((picture.top + 3) / dpr);
        const int below = video.top() + int((picture.top + picture.height + 3) / dpr);
        if (near(image.pixel(x, above), Qt::black) && near(image.pixel(x, inside), red) &&
            near(image.pixel(x, below), Qt::black))
            return true;
        save(image, QString("redimension-paso-%1").arg(step));
        return false;
    };
    EXPECT_TRUE(started && DesktopSession::waitUntil([&] { return redrawn(0); }, 2000));
    const QPoint corner = window->mapToGlobal(QPoint(window->width() - 2, window->height() - 2));
    desktop.moveTo(corner);
    desktop.press();
    for (int step = 1; started && step <= 5; ++step) {
        desktop.moveTo(corner + QPoint(step * 12, step * 30));
        EXPECT_TRUE(DesktopSession::waitUntil([&] { return redrawn(step); }, 2000)) << step;
    }
    desktop.release();
    EXPECT_TRUE(started && DesktopSession::waitUntil([&] { return redrawn(6); }, 2000));
    save(DesktopSession::grab(*window), "redimension-final");

    phone.reset();  // the stream ends; the session thread goes
    session.join();
}

}  // namespace
}  // namespace zelvo::test
