// Runs with QT_SCALE_FACTOR=1.5: the frame is laid out in device pixels at
// scale 1.5 while Qt places the window in device-independent units.
#include <QScreen>

#include "core/window/toolbar_buttons.h"
#include "tests/core/window/window_test_support.h"

namespace zelvo::test {
namespace {

using ScaledPhoneWindowTest = PhoneWindowFixture;

TEST_F(ScaledPhoneWindowTest, LaysOutTheFrameInDevicePixels) {
    ASSERT_DOUBLE_EQ(window->devicePixelRatioF(), 1.5) << "run with QT_SCALE_FACTOR=1.5";
    const ChromeLayout& layout = window->chromeLayout();
    EXPECT_EQ(layout.scale, 1.5);
    EXPECT_EQ(layout.width, 600);
    EXPECT_EQ(layout.height, 1050);
    EXPECT_EQ(layout.topBar, 60);
    EXPECT_EQ(layout.videoArea, (Box{18, 78, 486, 1032}));
    // The video output gets the child's size in device pixels.
    EXPECT_EQ(window->videoArea().size(), (std::pair{468, 954}));
}

TEST_F(ScaledPhoneWindowTest, MapsClicksThroughTheScale) {
    // 1080 x 2400 in 468 x 954 px: 429 px wide between 19 px bars; its
    // centre is 233,477 px = 155.3,318 in logical units.
    videoMouse(QEvent::MouseButtonPress, QPointF(155.5, 318.2));
    videoMouse(QEvent::MouseButtonRelease, QPointF(155.5, 318.2));
    const std::vector<Sent> sent = host.sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NEAR(sent[0].x, 540, 3);
    EXPECT_NEAR(sent[0].y, 1200, 3);
    // 9 px of left bar (6 logical) are not the phone.
    videoMouse(QEvent::MouseButtonPress, QPointF(6, 318));
    EXPECT_TRUE(host.sent().empty());
}

TEST_F(ScaledPhoneWindowTest, FitsTheVideoAtTheScale) {
    window->fitWindowToVideo({1080, 2400});
    // The 1920 x 1080 px screen is 1280 x 720 units. In pixels the height
    // decides: s = (1080 x 0.97 - 96) / 2400, so 428 + 132 by 952 + 96 px,
    // which is 373 x 699 units.
    ASSERT_EQ(window->screen()->availableGeometry().size(), QSize(1280, 720));
    EXPECT_EQ(window->size(), QSize(373, 699));
}

TEST_F(ScaledPhoneWindowTest, Screenshots) {
    window->fitWindowToVideo({1080, 2400});
    window->showStats({60, true, 42});
    hover(buttonCentre(kButtonVolumeUp));
    const QImage idle = window->grab().toImage();
    EXPECT_EQ(idle.width(), window->chromeLayout().width);  // grabbed in device pixels
    ASSERT_TRUE(idle.save(screenshotPath("phone_window_idle_150.png")));

    showRecording(RecordingPhase::Paused, 3725);
    window->showNotice(QStringLiteral("Error: no se pudo capturar"));
    const QImage paused = window->grab().toImage();
    ASSERT_TRUE(paused.save(screenshotPath("phone_window_paused_150.png")));
    EXPECT_EQ(paused.pixelColor(0, 600), QColor(122, 31, 36));  // the recording border
}

}  // namespace
}  // namespace zelvo::test
