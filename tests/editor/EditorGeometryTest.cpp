// Hit rules of the editor at the size the wheel is drawn: full size and a smaller preview.
#include "editor/WheelEditorGeometry.h"
#include "editor/WheelSectorHitGeometry.h"
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

using editortest::ringPoint;

namespace {

struct Case
{
    const char *what;
    double distance; // in drawn units: multiplied by s where scaled is true
    bool scaled;
    double offset;   // added after scaling
    bool expectRing;      // drop rule of the main ring
    bool expectLayer;     // interaction layer's main ring
    bool expectDismiss;   // click closes an open folder
};

// Distances relative to the drawn wheel: r = scaled ? distance * s + offset : distance + offset.
const Case cases[] = {
    {"hub middle", 20, true, 0, false, false, true},
    {"just inside the inner tolerance", 48, true, -10.5, false, false, true},
    {"inner tolerance", 48, true, -9.5, true, false, true},
    {"drawn dead-zone edge", 48, true, 0.01, true, true, false},
    {"just past the dead-zone edge", 48, true, 0.5, true, true, false},
    {"drawn ring middle", 88, true, 0, true, true, false},
    {"drawn outer edge", 128, true, -0.01, true, true, false},
    {"just past the drawn edge", 128, true, 0.5, true, false, true},
    {"outer tolerance (inside the folder band)", 128, true, 17.5, true, false, false},
    {"beyond the outer tolerance", 128, true, 18.5, false, false, false},
    {"folder ring inner edge", 136, true, 0.01, true, false, false},
    {"folder ring outer edge", 196, true, -0.01, false, false, false},
    {"past the folder ring", 196, true, 1, false, false, true},
};

class HitRules : public ::testing::TestWithParam<double>
{
};

TEST_P(HitRules, EveryRuleUsesTheDrawnRadii)
{
    const double s = GetParam();
    const WheelEditorGeometry g(s);
    const WheelSectorHitGeometry layer = WheelSectorHitGeometry::overlayInner(s);
    for (const Case &c : cases) {
        const double r = (c.scaled ? c.distance * s : c.distance) + c.offset;
        for (int sector : {0, 3, 7}) {
            const QPointF p = ringPoint(g, sector, r);
            SCOPED_TRACE(testing::Message() << c.what << " s=" << s << " sector=" << sector << " r=" << r);
            const auto ring = g.dropRingSector(8, p);
            EXPECT_EQ(ring.has_value(), c.expectRing);
            if (ring) {
                EXPECT_EQ(*ring, sector);
            }
            const auto hit = layer.sectorIndex(8, p, g.canvasSize());
            EXPECT_EQ(hit.has_value(), c.expectLayer);
            if (hit) {
                EXPECT_EQ(*hit, sector);
            }
            EXPECT_EQ(g.dismissTakes(p), c.expectDismiss);
        }
    }
}

TEST_P(HitRules, FolderRingAndBeyondTestsFollowTheScale)
{
    const double s = GetParam();
    const WheelEditorGeometry g(s);
    EXPECT_DOUBLE_EQ(g.canvasSize(), 424 * s);
    EXPECT_FALSE(g.dropFolderSector(ringPoint(g, 2, 136 * s - 10.5)));
    EXPECT_EQ(g.dropFolderSector(ringPoint(g, 2, 136 * s - 9.5)), 2);
    EXPECT_EQ(g.dropFolderSector(ringPoint(g, 5, 166 * s)), 5);
    EXPECT_EQ(g.dropFolderSector(ringPoint(g, 5, 196 * s + 17.5)), 5);
    EXPECT_FALSE(g.dropFolderSector(ringPoint(g, 5, 196 * s + 18.5)));
    EXPECT_FALSE(g.isBeyondRing(ringPoint(g, 1, 128 * s + 17.5), false));
    EXPECT_TRUE(g.isBeyondRing(ringPoint(g, 1, 128 * s + 18.5), false));
    EXPECT_FALSE(g.isBeyondRing(ringPoint(g, 1, 196 * s + 17.5), true));
    EXPECT_TRUE(g.isBeyondRing(ringPoint(g, 1, 196 * s + 18.5), true));
    EXPECT_TRUE(g.isBeyondFolderRing(ringPoint(g, 1, 196 * s + 18.5)));
    // Outside the canvas square, a click always closes the folder.
    EXPECT_TRUE(g.dismissTakes(QPointF(-1, g.canvasSize() / 2)));
    EXPECT_TRUE(g.dismissTakes(QPointF(g.canvasSize() / 2, g.canvasSize() + 1)));
}

TEST_P(HitRules, ExactEdgesOnTheVerticalAxis)
{
    // Straight above the centre no rounding blurs the edges: the drawn dead zone's edge
    // and the drawn outer edge belong to the ring, and a click right on the dead zone's
    // edge still closes an open folder. (A scale whose products are exact in binary, so
    // the edges are the edges.)
    const double s = GetParam() == 1 ? 1.0 : 0.625;
    const WheelEditorGeometry g(s);
    const WheelSectorHitGeometry layer = WheelSectorHitGeometry::overlayInner(s);
    const QPointF c = g.centre();
    auto up = [&](double r) { return c - QPointF(0, r); };
    EXPECT_EQ(layer.sectorIndex(8, up(48 * s), g.canvasSize()), 0);
    EXPECT_EQ(layer.sectorIndex(8, up(128 * s), g.canvasSize()), 0);
    EXPECT_TRUE(g.dismissTakes(up(48 * s)));
    EXPECT_FALSE(g.dismissTakes(up(128 * s)));
    EXPECT_FALSE(g.dismissTakes(up(136 * s)));
    EXPECT_FALSE(g.dismissTakes(up(196 * s)));
    EXPECT_TRUE(g.dismissTakes(up(196 * s + 1)));
}

INSTANTIATE_TEST_SUITE_P(Scales, HitRules, ::testing::Values(1.0, 0.62));

TEST(HitRules, ASmallPreviewNoLongerLightsEmptySpace)
{
    // At 0.6 the drawn ring ends at 76.8 points; the overlay's unscaled band reached 146.
    const WheelEditorGeometry g(0.6);
    EXPECT_FALSE(g.dropRingSector(8, ringPoint(g, 4, 130)));
    EXPECT_FALSE(WheelSectorHitGeometry::overlayInner(0.6).sectorIndex(8, ringPoint(g, 4, 110), g.canvasSize()));
    EXPECT_EQ(g.dropRingSector(8, ringPoint(g, 4, 60)), 4);
    // The beyond test and the ring test agree: no point is both lit and "off the wheel".
    for (double r = 0; r < 220; r += 0.5) {
        const QPointF p = ringPoint(g, 1, r);
        EXPECT_FALSE(g.dropRingSector(8, p) && g.isBeyondRing(p, false)) << r;
    }
}

TEST(HitRules, SectorCountsOtherThanEight)
{
    const WheelEditorGeometry g(1);
    EXPECT_FALSE(g.dropRingSector(0, ringPoint(g, 0, 88)));
    EXPECT_FALSE(WheelSectorHitGeometry::overlayInner(1).sectorIndex(0, ringPoint(g, 0, 88), g.canvasSize()));
    EXPECT_EQ(g.dropRingSector(4, ringPoint(g, 3, 88, 4)), 3);
}

} // namespace
