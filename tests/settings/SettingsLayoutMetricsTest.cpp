// The window's sizes are pure arithmetic on the content size: these are the numbers on
// screen, in device-independent pixels.
#include "settings/SettingsDesign.h"
#include "settings/SettingsLayoutMetrics.h"

#include <gtest/gtest.h>

namespace {

// The rows further down fill this struct by position: the content size first, then the expected
// results. Adding or moving a field shifts their numbers without a compile error, since every
// field is a double.
struct MetricsCase
{
    double width, height;
    double profile, library, editor, scale, canvas, body, libraryBody, wheelArea, rightColumns;
};

class LayoutMetrics : public ::testing::TestWithParam<MetricsCase>
{
};

TEST_P(LayoutMetrics, ColumnsScaleAndHeights)
{
    const MetricsCase c = GetParam();
    // make() may enlarge the size it is given, so m.contentSize need not equal the case: 800 x 400
    // comes out 960 wide.
    const SettingsLayoutMetrics m = SettingsLayoutMetrics::make(QSizeF(c.width, c.height));
    EXPECT_NEAR(m.profileColumnWidth, c.profile, 0.001);
    EXPECT_NEAR(m.libraryColumnWidth, c.library, 0.001);
    EXPECT_NEAR(m.editorColumnWidth, c.editor, 0.001);
    EXPECT_NEAR(m.wheelPreviewScale, c.scale, 0.001);
    // The table rounds the scale to three places but not the canvas: 378.256 / 424 is 0.89211,
    // listed as 0.892.
    EXPECT_NEAR(m.wheelCanvasSize, c.canvas, 0.01);
    EXPECT_NEAR(m.bodyHeight, c.body, 0.001);
    EXPECT_NEAR(m.libraryMainBodyHeight, c.libraryBody, 0.01);
    EXPECT_NEAR(m.editorWheelAreaHeight, c.wheelArea, 0.01);
    EXPECT_NEAR(m.rightColumnsHeight, c.rightColumns, 0.01);
    // At scale 1 this is 424 + 76 = 500, at scale 0.7 it is 296.8 + 76 = 372.8.
    EXPECT_NEAR(m.columnContentHeight, m.wheelCanvasSize + 76, 0.001);
    EXPECT_EQ(m.editorBodyHeight, m.columnContentHeight);
    EXPECT_EQ(m.textScale, 1);
    // The columns leave no gap: 263.846 + 457.692 + 538.462 = 1260. The sum is held against the
    // laid-out width, because in the 800 row the columns add up to 960.
    EXPECT_NEAR(m.profileColumnWidth + m.libraryColumnWidth + m.editorColumnWidth, m.contentSize.width(), 1e-9);
}

// Widths grow in proportion (263.846 x 2000 / 1260 = 418.803). In the tall, narrow row the canvas
// is the editor width less 32: 410.256 - 32 = 378.256.
INSTANTIATE_TEST_SUITE_P(
    WindowSizes, LayoutMetrics,
    ::testing::Values(
        // The preferred size: the wheel at scale 1.
        MetricsCase{1260, 640, 263.846, 457.692, 538.462, 1, 424, 640, 540, 458, 582},
        // Below the minimum: laid out as 960 x 512.8, the wheel at 0.7.
        MetricsCase{800, 400, 201.026, 348.718, 410.256, 0.7, 296.8, 512.8, 412.8, 330.8, 454.8},
        MetricsCase{960, 512.8, 201.026, 348.718, 410.256, 0.7, 296.8, 512.8, 412.8, 330.8, 454.8},
        // Tall and narrow: the editor width limits the scale; the extra height goes to the columns.
        MetricsCase{960, 900, 201.026, 348.718, 410.256, 0.892, 378.256, 900, 800, 718, 842},
        // Wide: only the widths grow.
        MetricsCase{2000, 640, 418.803, 726.496, 854.701, 1, 424, 640, 540, 458, 582},
        // Very tall: never beyond scale 1.
        MetricsCase{1260, 1200, 263.846, 457.692, 538.462, 1, 424, 1200, 1100, 1018, 1142}));

TEST(LayoutMetrics, DefaultsAndEquality)
{
    EXPECT_EQ(SettingsLayoutMetrics::defaultMetrics(), SettingsLayoutMetrics::make(QSizeF(1260, 640)));
    // Equality looks at the resulting metrics, not at the size asked for, so two requests that end
    // at the minimum are equal.
    EXPECT_EQ(SettingsLayoutMetrics::make(QSizeF(800, 400)), SettingsLayoutMetrics::make(QSizeF(960, 512.8)));
    EXPECT_FALSE(SettingsLayoutMetrics::make(QSizeF(1261, 640)) == SettingsLayoutMetrics::defaultMetrics());
}

TEST(SettingsDesign, DerivedSizesAddUp)
{
    EXPECT_DOUBLE_EQ(SettingsDesign::wheelCanvasSide, 424);
    EXPECT_DOUBLE_EQ(SettingsDesign::wheelAreaHeight, 458);
    EXPECT_DOUBLE_EQ(SettingsDesign::wheelColumnBodyHeight, 500);
    EXPECT_DOUBLE_EQ(SettingsDesign::settingsContentPreferredHeight, 640);
    // At scale 0.7 the 424 canvas gives up 127.2, and 640 - 127.2 = 512.8. That number has no
    // exact binary form, hence the tolerance.
    EXPECT_NEAR(SettingsDesign::settingsContentMinimumHeight, 512.8, 1e-9);
    EXPECT_DOUBLE_EQ(SettingsDesign::settingsWindowPreferredHeight, 690);
    EXPECT_NEAR(SettingsDesign::settingsWindowMinimumHeight, 562.8, 1e-9);
    EXPECT_EQ(SettingsDesign::topBarGradientLightStart(), QColor::fromRgbF(0.98f, 0.995f, 1.0f));
    EXPECT_EQ(SettingsDesign::panelBackground(ColorScheme::Dark), QColor::fromRgbF(0.18f, 0.19f, 0.22f));
    EXPECT_EQ(SettingsDesign::titleNavy(), QColor(42, 56, 100));
    EXPECT_EQ(SettingsDesign::presetsPageURL().path(), QStringLiteral("/presets"));
}

} // namespace
