/*
 * Checks the wheel's plain arithmetic: mapping a pointer position to a sector, placing the overlay
 * window on a screen, moving an anchor, judging whether text fits, and the animation curves.
 * Nothing is painted, so the expected values are worked out by hand from a few sizes, mainly the
 * radii 48 and 128, the canvas side 400 and the window side 504. Angles count clockwise from 12
 * o'clock with y growing downward. The functions keep no state that these tests must set up first,
 * so the order of the tests does not matter.
 */
#include "wheel/WheelAnimation.h"
#include "wheel/WheelGeometry.h"
#include "wheel/WheelMetrics.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace WheelGeometry;

namespace {
// The centre of the 504-wide overlay window.
const QPointF c(252, 252);
QPointF polar(double radius, double clockDegrees)
{
    // clockDegrees: 0 at 12 o'clock, growing clockwise on screen (y downward).
    const double a = clockDegrees * std::numbers::pi / 180 - std::numbers::pi / 2;
    // Taking off 90 degrees turns a clock angle into the one cos and sin expect, where 0 points
    // right. Clock angle 90 becomes 0 and lands at c + (radius, 0).
    return c + QPointF(radius * std::cos(a), radius * std::sin(a));
}
} // namespace

TEST(WheelMetrics, DerivedSizesOfTheOverlay)
{
    // The sizes hang together: the window leaves (504 - 400) / 2 = 52 around the canvas, and the
    // folder ring is 196 - 136 = 60 wide. Changing one of them shifts expected values in the tests
    // below.
    EXPECT_DOUBLE_EQ(WheelMetrics::deadZoneRadius, 48);
    EXPECT_DOUBLE_EQ(WheelMetrics::folderRingInnerRadius, 136);
    EXPECT_DOUBLE_EQ(WheelMetrics::folderRingOuterRadius, 196);
    EXPECT_DOUBLE_EQ(WheelMetrics::folderExitDistance, 204);
    EXPECT_DOUBLE_EQ(WheelMetrics::canvasSide, 400);
    EXPECT_DOUBLE_EQ(WheelMetrics::windowSide, 504);
    EXPECT_DOUBLE_EQ(WheelMetrics::editorCanvasSide, 424);
}

TEST(WheelGeometry, SectorIndexByAngleAndDistance)
{
    struct Case
    {
        const char *name;
        int count;
        bool unbounded;
        QPointF point;
        std::optional<int> expected;
    };
    // The index is the clock angle divided by 360 / count, rounded down: 45 / 45 gives 1, 359.9 /
    // 45 gives 7, and 250 / 120 gives 2. A boundary therefore belongs to the sector that starts
    // there. With 128 and 0.375 the dead zone ends at 48, and both limiting circles count as
    // inside. The unbounded flag lifts only the outer limit.
    const Case cases[] = {
        {"straight up", 8, false, c + QPointF(0, -100), 0},
        {"right", 8, false, c + QPointF(100, 0), 2},
        {"below", 8, false, c + QPointF(0, 100), 4},
        {"left", 8, false, c + QPointF(-100, 0), 6},
        {"on the 45 degree boundary", 8, false, polar(100, 45), 1},
        {"just before 12 o'clock", 8, false, polar(100, 359.9), 7},
        {"exactly on the dead zone circle", 8, false, c + QPointF(0, -48), 0},
        {"inside the dead zone", 8, false, c + QPointF(0, -47.99), std::nullopt},
        {"exactly on the outer circle", 8, false, c + QPointF(128, 0), 2},
        {"just outside the outer circle", 8, false, c + QPointF(128.01, 0), std::nullopt},
        {"far out, outer radius ignored", 8, true, c + QPointF(0, 1000), 4},
        {"empty layout", 0, true, c + QPointF(0, -100), std::nullopt},
        {"three sectors, lower left", 3, false, polar(90, 250), 2},
        {"one sector", 1, false, polar(90, 300), 0},
    };
    for (const Case &k : cases)
        EXPECT_EQ(sectorIndex(k.count, k.unbounded, std::nullopt, k.point, c, 128, 0.375),
                  k.expected)
            << k.name;
}

TEST(WheelGeometry, RingSectorIndexBand)
{
    // Here 204 is the outer limit and 128 the inner one, so the band that reacts is wider than the
    // drawn ring of 136 to 196. A point at 130 already counts. Unbounded again lifts the outer
    // limit alone.
    EXPECT_EQ(ringSectorIndex(8, false, c + QPointF(0, -130), c, 204, 128), 0);
    EXPECT_EQ(ringSectorIndex(8, false, c + QPointF(0, 204), c, 204, 128), 4);
    EXPECT_EQ(ringSectorIndex(8, false, c + QPointF(0, 205), c, 204, 128), std::nullopt);
    EXPECT_EQ(ringSectorIndex(8, true, c + QPointF(0, 900), c, 204, 128), 4);
    EXPECT_EQ(ringSectorIndex(8, false, c + QPointF(0, 127), c, 204, 128), std::nullopt);
    EXPECT_EQ(ringSectorIndex(0, true, c + QPointF(0, 150), c, 204, 128), std::nullopt);
}

TEST(WheelGeometry, EditorSectorIndexHasTolerances)
{
    const double side = 424;
    const QPointF centre(212, 212);
    // The editor widens the ring on both sides: inward from 48 to 38 and outward from 128 to 146,
    // each limit included.
    EXPECT_EQ(editorSectorIndex(8, centre + QPointF(0, -38), side), 0);
    EXPECT_EQ(editorSectorIndex(8, centre + QPointF(0, -37.9), side), std::nullopt);
    EXPECT_EQ(editorSectorIndex(8, centre + QPointF(146, 0), side), 2);
    EXPECT_EQ(editorSectorIndex(8, centre + QPointF(146.1, 0), side), std::nullopt);
}

TEST(WheelGeometry, OverlayOriginKeepsTheCanvasInsideTheVisibleArea)
{
    // A second screen that does not start at the origin, with a panel at its top.
    const QList<ScreenArea> screens = {
        {QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1040)},
        {QRectF(1920, 200, 1280, 1024), QRectF(1920, 230, 1280, 994)},
    };
    struct Case
    {
        const char *name;
        QPointF point;
        QPointF expected;
    };
    // The result is the window's top-left corner, which starts out as the point minus 252. Only
    // the 400-wide canvas, 52 further in, must stay in the visible area, so the window itself may
    // overhang by 52. The point (1925, 205) lies on the second screen but above its visible area,
    // which starts at 230, so the screen is found by its full rectangle and the position is
    // limited by the visible one.
    const Case cases[] = {
        {"middle of the first screen", {960, 540}, {708, 288}},
        {"top-left corner of the second screen", {1925, 205}, {1920 - 52, 230 - 52}},
        {"bottom-right of the first screen (above the panel)", {1915, 1075},
         {1920 - 400 - 52, 1040 - 400 - 52}},
        {"on no screen: placed against the primary", {-500, 500}, {-52, 500 - 252}},
    };
    for (const Case &k : cases) {
        const QPointF o = overlayWindowOrigin(k.point, screens, 0);
        EXPECT_NEAR(o.x(), k.expected.x(), 1e-9) << k.name;
        EXPECT_NEAR(o.y(), k.expected.y(), 1e-9) << k.name;
    }
    // No screen at all: centred on the point without adjustment.
    EXPECT_EQ(overlayWindowOrigin({10, 10}, {}, -1), QPointF(-242, -242));
}

TEST(WheelGeometry, OverlayOriginOnAVisibleAreaNarrowerThanTheCanvas)
{
    const QList<ScreenArea> screens = {{QRectF(100, 100, 300, 300), QRectF(100, 100, 300, 300)}};
    const QPointF o = overlayWindowOrigin({250, 250}, screens, 0);
    // Both shifts apply and add up: left edge 100 - (-2) ... = origin - 2 + (-2)*...
    const double left = 250 - 252 + 52; // canvas edge before shifting: 50
    // Both corrections are measured from the unshifted canvas, which spans 50 to 450 against an
    // area of 100 to 400. They are +50 and -50 and cancel, leaving the origin at -2 with equal
    // overhang on both sides. Correcting one after the other would end at -52 instead.
    const double expectedX = (250 - 252) + (100 - left) - ((left + 400) - 400);
    EXPECT_DOUBLE_EQ(o.x(), expectedX);
    EXPECT_DOUBLE_EQ(o.y(), expectedX);
}

TEST(WheelGeometry, PushedAnchor)
{
    const QPointF centre(200, 200);
    // Pushed outward by 40 along the ray.
    EXPECT_EQ(pushedAnchor({200, 112}, centre, 400, 40), QPointF(200, 72));
    // Outward would leave the safe square: pulled inward by 0.55 x 36 instead.
    EXPECT_EQ(pushedAnchor({200, 40}, centre, 400, 36), QPointF(200, 40 + 0.55 * 36));
    // On the centre it stays.
    EXPECT_EQ(pushedAnchor(centre, centre, 400, 40), centre);
    // The maximum edge is outside the safe square; neither candidate fits, so the point
    // itself is clamped.
    EXPECT_EQ(pushedAnchor({0, 0}, {0, 0}, 400, 40), QPointF(36, 36));
    // Outward gives 1390 and inward 390 - 0.55 x 1000 = -160, both outside the safe range of 36 to
    // 364, so the point is clamped to 364. In the next case inward gives 390 - 220 = 170, which
    // fits even though it has crossed the centre.
    EXPECT_EQ(pushedAnchor({390, 200}, centre, 400, 1000), QPointF(364, 200));
    EXPECT_EQ(pushedAnchor({390, 200}, centre, 400, 400), QPointF(170, 200));
}

TEST(WheelGeometry, TextOverflows)
{
    // Empty text, no width and no lines each count as fitting, so a label that has no room at all
    // is not reported as cut.
    EXPECT_FALSE(textOverflows("", 1, 10, 10, QFont::Normal, 1));
    EXPECT_FALSE(textOverflows("abc", 1, 0, 10, QFont::Normal, 1));
    EXPECT_FALSE(textOverflows("abc", 0, 100, 10, QFont::Normal, 1));
    const QString text = "A fairly long label that needs room";
    const QFont font = systemFont(10);
    // Measuring the text here keeps the limits right for whatever font the machine supplies. Text
    // may exceed the width by half a unit before it counts as cut.
    const double width = QFontMetricsF(font).horizontalAdvance(text);
    EXPECT_FALSE(textOverflows(text, 1, width - 0.5, 10, QFont::Normal, 1));
    EXPECT_TRUE(textOverflows(text, 1, width - 0.6, 10, QFont::Normal, 1));
    EXPECT_FALSE(textOverflows("短", 2, 55, 7, QFont::Normal, 1));
    EXPECT_TRUE(textOverflows(text + text + text, 2, 55, 7, QFont::Normal, 1));
}

TEST(WheelAnimation, CurvesStartAtZeroAndSettleAtOne)
{
    for (const auto *curve :
         {&WheelAnimation::labelFade(), &WheelAnimation::presentSpring(), &WheelAnimation::dismiss()}) {
        // Times before the start hold at 0 and the end is exactly 1. The check just before the end
        // makes sure that this final step to 1 is too small to be seen as a jump, which matters
        // most for the spring.
        EXPECT_EQ(curve->progress(-1), 0);
        EXPECT_EQ(curve->progress(0), 0);
        EXPECT_EQ(curve->progress(curve->duration), 1);
        EXPECT_NEAR(curve->progress(curve->duration * 0.999), 1, 0.01);
    }
    EXPECT_DOUBLE_EQ(WheelAnimation::labelFade().duration, 0.13);
    EXPECT_DOUBLE_EQ(WheelAnimation::dismiss().duration, 0.1);
    // Ease-out is ahead of linear at its middle, ease-in behind.
    EXPECT_GT(WheelAnimation::labelFade().progress(0.065), 0.5);
    EXPECT_LT(WheelAnimation::dismiss().progress(0.05), 0.5);
    // The spring with damping 0.86 barely overshoots and settles within a third of a second.
    double peak = 0;
    // The peak is sought in steps of a millisecond. A damped step response with ratio 0.86
    // overshoots by exp(-pi x 0.86 / sqrt(1 - 0.86 x 0.86)), about 0.5 percent, so a peak near
    // 1.005 is expected.
    for (double t = 0; t < 1; t += 0.001)
        peak = std::max(peak, WheelAnimation::springStep(t, 0.22, 0.86));
    EXPECT_GT(peak, 1.0);
    EXPECT_LT(peak, 1.01);
    EXPECT_LT(WheelAnimation::presentSpring().duration, 0.35);
}
