#include "core/session/video/letterbox.h"

#include <gtest/gtest.h>

namespace zelvo {
namespace {

struct LetterboxCase {
    int frameWidth, frameHeight, areaWidth, areaHeight;
    PixelRect expected;
};

TEST(LetterboxTest, ScalesToFitAndCentres) {
    const LetterboxCase cases[] = {
        // Portrait phone in a wider area: bars left and right.
        {1080, 2400, 500, 800, {70, 0, 360, 800}},
        // The same phone rotated: bars above and below, 500*1080/2400 = 225.
        {2400, 1080, 500, 800, {0, 287, 500, 225}},
        // Exact aspect ratio: the whole area.
        {1080, 2400, 540, 1200, {0, 0, 540, 1200}},
        // Truncation, not rounding: 10 * 2 / 3 = 6.67 -> 6, centred at (10 - 6) / 2.
        {3, 2, 10, 10, {0, 2, 10, 6}},
        // Odd leftover: (201 - 100) / 2 = 50 on the left, 51 on the right.
        {100, 100, 201, 100, {50, 0, 100, 100}},
        // Upscaling a small frame.
        {90, 60, 200, 300, {0, 83, 200, 133}},
        // A side that would truncate to 0 stays 1 pixel.
        {10000, 1, 100, 100, {0, 49, 100, 1}},
    };
    for (const LetterboxCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.frameWidth << "x" << c.frameHeight << " in "
                                          << c.areaWidth << "x" << c.areaHeight);
        const PixelRect got = letterbox(c.frameWidth, c.frameHeight, c.areaWidth, c.areaHeight);
        EXPECT_EQ(got, c.expected)
            << got.left << "," << got.top << " " << got.width << "x" << got.height;
    }
}

TEST(LetterboxTest, EmptyWhenAnySizeIsMissing) {
    EXPECT_EQ(letterbox(0, 2400, 500, 800), PixelRect{});
    EXPECT_EQ(letterbox(1080, 2400, 0, 800), PixelRect{});
    EXPECT_EQ(letterbox(1080, 2400, 500, -1), PixelRect{});
}

}  // namespace
}  // namespace zelvo
