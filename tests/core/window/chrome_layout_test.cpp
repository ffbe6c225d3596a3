#include "core/window/chrome_layout.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/window/toolbar_buttons.h"
#include "core/window/window_geometry.h"

namespace zelvo {
namespace {

const ToolbarButton& button(const ChromeLayout& layout, int id) {
    for (const ToolbarButton& b : layout.buttons)
        if (b.id == id)
            return b;
    throw std::runtime_error("no such button");
}

std::vector<int> ids(const ChromeLayout& layout) {
    std::vector<int> out;
    for (const ToolbarButton& b : layout.buttons)
        out.push_back(b.id);
    return out;
}

TEST(ChromeLayoutTest, PlacesBarsPanelVideoAndButtonsAtScaleOneAndOneAndAHalf) {
    struct Case {
        int width, height;
        double scale;
        int recording;
        int topBar, topArea;
        Box panel, video, pin, close, back, settings;
        std::vector<int> separators;
    };
    // 400 x 700 DIP windows: the panel (636 DIP) is shorter than 664, so the
    // toolbar shrinks by j = 636 / 664 at both scales.
    const Case cases[] = {
        {400,
         700,
         1.0,
         0,
         40,
         40,
         {336, 52, 388, 688},
         {12, 52, 324, 688},
         {280, 0, 320, 40},
         {360, 0, 400, 40},
         {341, 60, 383, 102},
         {341, 638, 383, 680},
         {210, 516}},
        {600,
         1050,
         1.5,
         0,
         60,
         60,
         {504, 78, 582, 1032},
         {18, 78, 486, 1032},
         {420, 0, 480, 60},
         {540, 0, 600, 60},
         {512, 89, 575, 152},
         {512, 958, 575, 1021},
         {314, 773}},
        // Recording: a 40 DIP bar under the title bar moves everything down.
        {400,
         700,
         1.0,
         2,
         40,
         80,
         {336, 92, 388, 688},
         {12, 92, 324, 688},
         {280, 0, 320, 40},
         {360, 0, 400, 40},
         {343, 99, 382, 138},
         {343, 642, 382, 681},
         {236, 385}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.width << "x" << c.height << " @" << c.scale << " rec " << c.recording);
        const ChromeLayout layout = layoutChrome(c.width, c.height, c.scale, c.recording);
        EXPECT_EQ(layout.topBar, c.topBar);
        EXPECT_EQ(layout.topArea, c.topArea);
        EXPECT_EQ(layout.sidePanel, c.panel);
        EXPECT_EQ(layout.videoArea, c.video);
        EXPECT_EQ(button(layout, kButtonPin).rect, c.pin);
        EXPECT_EQ(button(layout, kButtonClose).rect, c.close);
        EXPECT_EQ(button(layout, kButtonBack).rect, c.back);
        EXPECT_EQ(button(layout, kButtonSettings).rect, c.settings);
        EXPECT_EQ(layout.separators, c.separators);
    }
}

TEST(ChromeLayoutTest, BuildsTheIdleAndRecordingSequencesInOrder) {
    EXPECT_EQ(ids(layoutChrome(400, 800, 1.0, 0)),
              (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    // The recording bar's stop comes before the toolbar; the toolbar's own
    // stop closes the sequence.
    const ChromeLayout recording = layoutChrome(400, 800, 1.0, 2);
    EXPECT_EQ(ids(recording), (std::vector<int>{1, 2, 3, 15, 4, 5, 6, 17, 16, 10, 15, 14}));
    EXPECT_EQ(recording.buttons[3].rect, (Box{300, 46, 392, 74}));
    EXPECT_TRUE(recording.buttons[3].inRecordingBar);
}

TEST(ChromeLayoutTest, OnlyTheRecordingBarStopIsDisabledWhileSaving) {
    const ChromeLayout saving = layoutChrome(400, 800, 1.0, 4);
    for (const ToolbarButton& b : saving.buttons)
        EXPECT_EQ(b.enabled, !b.inRecordingBar) << "button " << b.id;
}

TEST(ChromeLayoutTest, FullSizeToolbarAndAHalfHeightPanelHalvesIt) {
    // Panel heights: 664 DIP (full size: 44 px buttons, 6 px gaps) and 332
    // DIP (22 px buttons, 3 px gaps, 4 px top margin).
    const ChromeLayout full = layoutChrome(400, 40 + 12 + 664 + 12, 1.0, 0);
    EXPECT_EQ(button(full, kButtonBack).rect, (Box{340, 60, 384, 104}));
    EXPECT_EQ(button(full, kButtonHome).rect.top, 110);
    const ChromeLayout half = layoutChrome(400, 40 + 12 + 332 + 12, 1.0, 0);
    EXPECT_EQ(button(half, kButtonBack).rect, (Box{351, 56, 373, 78}));
    EXPECT_EQ(button(half, kButtonHome).rect.top, 81);
    EXPECT_EQ(half.separators.front(), 81 + 22 + 3 + 22 + 3 + 3);  // 134
}

TEST(ChromeLayoutTest, HitTestsBordersCaptionButtonsAndClient) {
    const ChromeLayout layout = layoutChrome(400, 700, 1.0, 0);
    struct Case {
        int x, y;
        bool maximized, fullScreen;
        FrameHit expected;
    };
    const Case cases[] = {
        {2, 2, false, false, FrameHit::TopLeft},
        {397, 3, false, false, FrameHit::TopRight},
        {200, 5, false, false, FrameHit::Top},
        {200, 6, false, false, FrameHit::Caption},
        {3, 698, false, false, FrameHit::BottomLeft},
        {396, 699, false, false, FrameHit::BottomRight},
        {200, 694, false, false, FrameHit::Bottom},
        {5, 300, false, false, FrameHit::Left},
        {394, 300, false, false, FrameHit::Right},
        {100, 20, false, false, FrameHit::Caption},
        {300, 20, false, false, FrameHit::Client},  // the always-on-top button
        {100, 40, false, false, FrameHit::Client},  // just below the top bar
        {2, 2, true, false, FrameHit::Caption},     // maximized: no borders
        {100, 20, false, true, FrameHit::Client},   // full screen: all client
    };
    for (const Case& c : cases)
        EXPECT_EQ(hitTestFrame(layout, c.x, c.y, c.maximized, c.fullScreen), c.expected)
            << c.x << "," << c.y;
    // The borders grow with the scale: round(6 x 1.5) = 9.
    const ChromeLayout scaled = layoutChrome(600, 1050, 1.5, 0);
    EXPECT_EQ(hitTestFrame(scaled, 300, 8, false, false), FrameHit::Top);
    EXPECT_EQ(hitTestFrame(scaled, 300, 9, false, false), FrameHit::Caption);
}

TEST(WindowGeometryTest, FitsThePhoneVideoToTheWorkArea) {
    struct Case {
        int videoWidth, videoHeight;
        Box work;
        int left, top;
        double scale;
        bool recording;
        WindowRect expected;
    };
    const Box hd{0, 0, 1920, 1040};
    const Case cases[] = {
        // The 850 DIP cap wins: 382.5 rounds up to 383.
        {1080, 2400, hd, 60, 10, 1.0, false, {60, 10, 471, 914}},
        // The recording bar adds its 40 DIP to a capped video.
        {1080, 2400, hd, 60, 10, 1.0, true, {60, 10, 471, 954}},
        // Landscape on a small screen: 90 % of the width decides.
        {2400, 1080, {0, 0, 800, 600}, 500, 300, 1.0, false, {80, 252, 720, 348}},
        // Pulled back inside the work area on the right and bottom.
        {1080, 2400, hd, 1800, 900, 1.0, false, {1449, 126, 471, 914}},
        // At 1.5 every chrome size and the cap scale with it.
        {1080, 2400, {0, 0, 2880, 1560}, 90, 15, 1.5, false, {90, 15, 706, 1371}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.videoWidth << "x" << c.videoHeight);
        EXPECT_EQ(
            fitToVideo(c.videoWidth, c.videoHeight, c.work, c.left, c.top, c.scale, c.recording),
            c.expected);
    }
}

TEST(WindowGeometryTest, OpensWindowsInThreeColumns) {
    const int expectedX[] = {60, 440, 820, 60, 440};
    for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(initialPlacement(n), (WindowRect{expectedX[n], 10, 400, 700})) << n;
    }
}

}  // namespace
}  // namespace zelvo
