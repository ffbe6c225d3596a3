#include "core/window/icon_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zelvo {
namespace {

std::vector<QPointF> pointsOf(const QPainterPath& path) {
    std::vector<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i)
        points.emplace_back(path.elementAt(i).x, path.elementAt(i).y);
    return points;
}

TEST(IconPathTest, ReadsLinesWithAbsoluteAndRelativeCommands) {
    EXPECT_EQ(pointsOf(parseIconPath("M2 12h20")), (std::vector<QPointF>{{2, 12}, {22, 12}}));
    // Pairs after m are relative lines; H, V and Z keep or restore points.
    EXPECT_EQ(pointsOf(parseIconPath("m4 4 16 16M20,4l-16 16")),
              (std::vector<QPointF>{{4, 4}, {20, 20}, {20, 4}, {4, 20}}));
    EXPECT_EQ(
        pointsOf(parseIconPath("M9 4h6l-1 6 4 4H6l4-4zM12 14v7")),
        (std::vector<QPointF>{
            {9, 4}, {15, 4}, {14, 10}, {18, 14}, {6, 14}, {10, 10}, {9, 4}, {12, 14}, {12, 21}}));
    // After z the next line starts from the figure's start (Qt repeats it
    // as a move).
    EXPECT_EQ(pointsOf(parseIconPath("M1 1L2 2zl3 0")),
              (std::vector<QPointF>{{1, 1}, {2, 2}, {1, 1}, {1, 1}, {4, 1}}));
}

TEST(IconPathTest, StopsAtAnUnknownCommandOrABadNumber) {
    // Only the move survives: parsing ends at the C and ignores the rest.
    const QPainterPath curve = parseIconPath("M4 4C1 1 2 2 3 3L20 20");
    EXPECT_EQ(pointsOf(curve), (std::vector<QPointF>{{4, 4}}));
    EXPECT_TRUE(curve.boundingRect().isEmpty());
    EXPECT_EQ(pointsOf(parseIconPath("M2 2L5 5L6 x L9 9")), (std::vector<QPointF>{{2, 2}, {5, 5}}));
    EXPECT_EQ(parseIconPath("").elementCount(), 0);
}

TEST(IconPathTest, TwoHalfArcsMakeAFullCircle) {
    const QPainterPath circle = parseIconPath("M5 12a7 7 0 0 1 14 0a7 7 0 0 1 -14 0z");
    const QRectF bounds = circle.boundingRect();
    EXPECT_NEAR(bounds.left(), 5, 0.01);
    EXPECT_NEAR(bounds.right(), 19, 0.01);
    EXPECT_NEAR(bounds.top(), 5, 0.01);
    EXPECT_NEAR(bounds.bottom(), 19, 0.01);
    // Every point of the outline lies on the circle of radius 7 at 12,12.
    for (double t = 0; t <= 1.0; t += 0.05) {
        const QPointF p = circle.pointAtPercent(t);
        EXPECT_NEAR(std::hypot(p.x() - 12, p.y() - 12), 7, 0.05) << t;
    }
}

TEST(IconPathTest, ArcsSweepTheSideTheFlagsAsk) {
    // From (4,12) to (20,12) with radius 8: sweep 1 passes above the centre
    // (y grows downwards), sweep 0 below.
    const QRectF above = parseIconPath("M4 12A8 8 0 0 1 20 12").boundingRect();
    EXPECT_NEAR(above.top(), 4, 0.01);
    EXPECT_NEAR(above.bottom(), 12, 0.01);
    const QRectF below = parseIconPath("M4 12A8 8 0 0 0 20 12").boundingRect();
    EXPECT_NEAR(below.top(), 12, 0.01);
    EXPECT_NEAR(below.bottom(), 20, 0.01);
    // A radius too small for the chord is grown until the arc fits.
    const QRectF grown = parseIconPath("M4 12a1 1 0 0 1 16 0").boundingRect();
    EXPECT_NEAR(grown.top(), 4, 0.01);
    // The large-arc flag takes the long way round a radius-10 circle.
    const QRectF large = parseIconPath("M4 12A10 10 0 1 1 20 12").boundingRect();
    EXPECT_GT(large.bottom() - large.top(), 14);
}

}  // namespace
}  // namespace zelvo
