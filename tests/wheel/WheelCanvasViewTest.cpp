/*
 * Checks the wheel canvas by the values it computes, such as label centres, fills and tooltips,
 * and by the pixels it paints, along with the sector label that supplies widths, texts and
 * symbols. Most of the canvas tests start from a presented overlay canvas with numbered shortcut
 * slots, change the fields that matter, and then ask a method or render into a transparent image.
 * Pixel checks use alpha limits or compare two pictures made in the same run, so no stored
 * reference image is needed. Kept pictures outlive a single canvas, which is why the test on names
 * clears them at set points.
 */
#include "actions/SystemMonitorSampler.h"
#include "model/ActionItem.h"
#include "model/MonitorMetric.h"
#include "model/WheelFolder.h"
#include "wheel/WheelCanvasView.h"
#include "wheel/WheelMetrics.h"
#include "wheel/WheelPalette.h"
#include "wheel/WheelSectorLabel.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Each call makes a fresh id, so two actions with equal labels remain distinct in
// runningActionIDs, which holds ids and not labels.
ActionItem action(const QString &label, ActionType type = ActionType::shortcut,
                  const QString &icon = QStringLiteral("command"))
{
    ActionItem a;
    a.id = QUuid::createUuid();
    a.type = type;
    a.label = label;
    a.icon = icon;
    return a;
}

WheelCanvasView overlayCanvas(int count)
{
    WheelCanvasView canvas;
    canvas.sectorCount = count;
    // One slot per sector keeps slotContents as long as sectorCount; the fills test shortens the
    // list on purpose to break this match.
    for (int i = 0; i < count; ++i)
        canvas.slotContents.append(WheelSlotContent::action(action(QStringLiteral("动作 %1").arg(i))));
    canvas.canvasSize = WheelMetrics::canvasSide;
    canvas.outerRadius = WheelMetrics::outerRadius;
    canvas.isPresented = true;
    canvas.showsRingOutlines = true;
    return canvas;
}

QImage render(const WheelCanvasView &canvas, double dpr = 1)
{
    // The image has 400 x dpr pixels a side, and the device pixel ratio lets the canvas paint in
    // the same 400-unit coordinates at any dpr. At dpr 2 the logical point (200, 100) is therefore
    // read back at pixel (400, 200).
    QImage image(QSize(400, 400) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    // A new QImage holds undefined pixels; without this fill the alpha limits and the picture
    // comparisons would depend on leftover memory.
    image.fill(Qt::transparent);
    QPainter p(&image);
    canvas.paint(p);
    return image;
}

} // namespace

TEST(WheelCanvasView, LabelCentresAndSizes)
{
    // With 8 sectors, sector 0 runs from 0 to 45 degrees clockwise from 12 o'clock, so its label
    // sits at 22.5 degrees. At radius 88, midway between 48 and 128, that is 200 + 88 sin 22.5 =
    // 233.68 across and 200 - 88 cos 22.5 = 118.70 down. Sector 4 is its mirror through the
    // centre.
    const WheelCanvasView canvas = overlayCanvas(8);
    const QPointF l0 = canvas.labelCenter(0);
    const QPointF l4 = canvas.labelCenter(4);
    EXPECT_NEAR(l0.x(), 233.68, 0.01);
    EXPECT_NEAR(l0.y(), 118.70, 0.01);
    EXPECT_NEAR(l4.x(), 166.32, 0.01);
    EXPECT_NEAR(l4.y(), 281.30, 0.01);
    EXPECT_NEAR(canvas.centerDiameter(), 78.72, 1e-9);
}

TEST(WheelCanvasView, LabelWidths)
{
    struct Case
    {
        int count;
        bool folder;
        double width;
    };
    // The plain rows match the chord of a sector at radius 88, less 12: for 8 sectors 176 sin 22.5
    // - 12 = 55.35, for 2 sectors 176 - 12 = 164. For 16 this would be 22.3 and for 1 it would be
    // negative, so both stop at the minimum of 26. A count of 0 has a fixed width of its own.
    // Folder labels come out narrower than this rule would make them and have a lower minimum, 14.
    const Case cases[] = {{8, false, 55.35}, {2, false, 164}, {12, false, 33.55}, {1, false, 26},
                          {16, false, 26}, {0, false, 48}, {8, true, 66.78}, {1, true, 14},
                          {0, true, 40}};
    for (const Case &k : cases) {
        WheelSectorLabel label;
        label.sectorCount = k.count;
        if (k.folder) {
            label.outerRadius = 196;
            label.labelMidRadius = 166;
            label.labelInnerRadius = 136;
            label.labelRingThickness = 60;
        }
        EXPECT_NEAR(label.labelMaxWidth(), k.width, 0.01) << k.count << " folder " << k.folder;
    }
}

TEST(WheelCanvasView, RenderIdentityAndOutlineRule)
{
    WheelCanvasView canvas = overlayCanvas(8);
    canvas.appearanceMode = "system";
    canvas.darkScheme = true;
    EXPECT_EQ(canvas.renderIdentity(), "system-dark");
    // The dark scheme hides the outlines although showsRingOutlines is still true from
    // overlayCanvas; the flag takes effect only in the light scheme.
    EXPECT_FALSE(canvas.ringOutlinesVisible());
    canvas.darkScheme = false;
    EXPECT_TRUE(canvas.ringOutlinesVisible());
    canvas.glassVariant = WheelGlassStyleVariant::settingsPreview;
    canvas.showsRingOutlines = false;
    EXPECT_FALSE(canvas.ringOutlinesVisible());
}

TEST(WheelCanvasView, TooltipOnlyForCutLabels)
{
    WheelCanvasView canvas = overlayCanvas(8);
    canvas.highlightedIndex = 2;
    EXPECT_FALSE(canvas.hoverTooltip()); // short label
    const QString longLabel = QStringLiteral("一个非常非常长的动作名称需要提示框才能完整显示");
    canvas.slotContents[2] = WheelSlotContent::action(action(longLabel));
    const auto tip = canvas.hoverTooltip();
    // Stops the test here if there is no tooltip, because the next line reads through it.
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->first, longLabel);
    // A running action of the main ring shows no tooltip; a sticky note never does.
    canvas.runningActionIDs.insert(canvas.slotContents[2].actionItem().id);
    EXPECT_FALSE(canvas.hoverTooltip());
    // Clearing the running ids first leaves the action's type as the one possible reason for the
    // missing tooltip.
    canvas.runningActionIDs.clear();
    canvas.slotContents[2] = WheelSlotContent::action(action(longLabel, ActionType::stickyNote));
    EXPECT_FALSE(canvas.hoverTooltip());
    // An index past the slots gives none.
    canvas.highlightedIndex = 20;
    EXPECT_FALSE(canvas.hoverTooltip());
}

TEST(WheelCanvasView, FillsFollowHighlightAndRunning)
{
    WheelCanvasView canvas = overlayCanvas(8);
    canvas.darkScheme = true;
    canvas.highlightedIndex = 3;
    // Running is looked up by the action's id, so the id is taken from the slot itself; a second
    // action made with the same label would not match.
    canvas.runningActionIDs.insert(canvas.slotContents[5].actionItem().id);
    EXPECT_EQ(canvas.sectorFill(0), WheelPalette::rgb(0.24, 0.26, 0.30, 0.20));
    EXPECT_EQ(canvas.sectorFill(3), WheelPalette::withAlpha(WheelPalette::highlightFill(true), 0.34));
    EXPECT_EQ(canvas.sectorFill(5), WheelPalette::withAlpha(WheelPalette::systemOrange(), 0.28));
    canvas.highlightedIndex = 5;
    // A sector that is both running and highlighted keeps the running orange and only grows more
    // opaque, from 0.28 to 0.55, instead of taking the highlight colour.
    EXPECT_EQ(canvas.sectorFill(5), WheelPalette::withAlpha(WheelPalette::systemOrange(), 0.55));
    // Slots shorter than the count: drawn as empty, never read past the end.
    canvas.slotContents.resize(3);
    EXPECT_EQ(canvas.sectorFill(6), WheelPalette::rgb(0.24, 0.26, 0.30, 0.20));
}

TEST(WheelCanvasView, PaintsTheHighlightedSectorAndKeepsTheDeadZoneClear)
{
    for (const double dpr : {1.0, 2.0}) {
        for (const bool dark : {false, true}) {
            WheelCanvasView canvas = overlayCanvas(8);
            canvas.darkScheme = dark;
            canvas.highlightedIndex = 2;
            const QImage image = render(canvas, dpr);
            // Points are given in canvas units and scaled to device pixels here, since
            // QImage::pixel ignores the device pixel ratio.
            auto alphaAt = [&](QPointF p) { return qAlpha(image.pixel((p * dpr).toPoint())); };
            // Between the centre disc (radius 39.4) and the ring (48) nothing is drawn.
            EXPECT_LT(alphaAt({200 + 44, 200}), 40) << dpr << dark;
            // The ring band is drawn.
            EXPECT_GT(alphaAt({200, 200 - 100}), 60) << dpr << dark;
            // Outside the canvas's wheel (beyond the shadows) nothing.
            EXPECT_EQ(alphaAt({5, 5}), 0) << dpr << dark;
        }
    }
    // Two renders that differ only in highlightedIndex show which pixels the highlight touches.
    // The sample points lie 15 below the centre line, about 101 from the centre: inside the ring
    // and clear of the sector boundary that runs along that line.
    WheelCanvasView canvas = overlayCanvas(8);
    canvas.darkScheme = true;
    const QImage plain = render(canvas);
    canvas.highlightedIndex = 2;
    const QImage lit = render(canvas);
    // Sector 2 (3 o'clock) changes, sector 6 (9 o'clock) does not.
    EXPECT_NE(plain.pixel(300, 215), lit.pixel(300, 215));
    EXPECT_EQ(plain.pixel(100, 215), lit.pixel(100, 215));
}

TEST(WheelCanvasView, FolderRingIsDrawnInItsBand)
{
    WheelCanvasView canvas = overlayCanvas(8);
    WheelFolder folder;
    folder.id = QUuid::createUuid();
    folder.label = "文件夹";
    folder.icon = "folder.fill";
    // The last two values are the inner and outer radius of the folder ring, 136 and 196. Its
    // middle is at 166, which is why the pixels are read at 200 + 166 below the centre.
    FolderRingExpansion expansion{folder, {WheelSlotContent::action(action("A")),
                                           WheelSlotContent::action(action("B"))},
                                  1, 136, 196};
    const QImage without = render(canvas);
    canvas.folderExpansion = expansion;
    canvas.folderRingPresented = true;
    const QImage with = render(canvas);
    EXPECT_LT(qAlpha(without.pixel(200, 200 + 166)), 40);
    EXPECT_GT(qAlpha(with.pixel(200, 200 + 166)), 60);
    // One item: one sector spanning the band, its label straight below the centre.
    canvas.folderExpansion->slotContents.resize(1);
    // A single item spans the full 360 degrees, so its middle is at 180 degrees, straight down:
    // 200 + 166 = 366.
    EXPECT_NEAR(canvas.folderLabelCenter(0).x(), 200, 1e-9);
    EXPECT_NEAR(canvas.folderLabelCenter(0).y(), 366, 1e-9);
    // Writes the picture for viewing only when the variable names a folder; the expectations do
    // not depend on it.
    if (qEnvironmentVariableIsSet("KV_WHEEL_SHOTS"))
        with.save(QString::fromLocal8Bit(qgetenv("KV_WHEEL_SHOTS")) + "/canvas.png");
}

TEST(WheelSectorLabel, RunningStatesAndIconAngle)
{
    WheelSectorLabel label;
    label.content = WheelSlotContent::action(action("脚本", ActionType::shellScript, "terminal"));
    EXPECT_EQ(label.displayText(), "脚本");
    EXPECT_EQ(label.symbolName(), "terminal.fill");
    label.isRunning = true;
    EXPECT_EQ(label.iconColor(false), WheelPalette::systemOrange());
    label.isHighlighted = true;
    // Highlighting a running action turns its label into a stop command ("停止"), so both text and
    // symbol change; without the highlight only the colour tells that it runs.
    EXPECT_EQ(label.displayText(), "停止");
    EXPECT_EQ(label.symbolName(), "xmark");
    // The running and highlight flags are still set here, so an empty slot must be recognised
    // before the running state is considered.
    label.content = WheelSlotContent();
    EXPECT_EQ(label.symbolName(), "questionmark");
    EXPECT_EQ(label.displayText(), "");
    // Whole periods drop out: 0.3 of 1.2 is a quarter of a period and gives 90, 0.9 is three
    // quarters and gives -90.
    EXPECT_NEAR(WheelSectorLabel::runningIconAngle(1.2 * 7 + 0.3, 1.2), 90, 1e-6);
    EXPECT_NEAR(WheelSectorLabel::runningIconAngle(1.2 * 7 + 0.9, 1.2), -90, 1e-6);
}

TEST(WheelCanvasView, MonitorSectorsShowTheFiguresTheyAreGiven)
{
    // The canvas asks no service while it paints: two previews of one wheel with their own
    // figures draw their own values, and equal figures draw the same pixels.
    WheelCanvasView canvas = overlayCanvas(4);
    canvas.slotContents[0] = WheelSlotContent::action(MonitorMetric(MonitorMetric::memoryUsage).builtInAction());
    // low and lowAgain are separate objects with equal figures, so equal pictures prove that the
    // values count and not which object holds them.
    SystemMonitorSampler low, high, lowAgain;
    low.memoryUsage = lowAgain.memoryUsage = 0.21;
    high.memoryUsage = 0.87;
    auto renderWith = [&](const SystemMonitorSampler *figures) {
        WheelCanvasView c = canvas;
        // The canvas holds only a pointer, so the sampler must live until the render is done; here
        // all three outlive the calls.
        c.monitorFigures = figures;
        return render(c);
    };
    const QImage withLow = renderWith(&low);
    EXPECT_EQ(withLow, renderWith(&lowAgain));
    EXPECT_NE(withLow, renderWith(&high));
    EXPECT_NE(withLow, renderWith(nullptr)); // not yet measured: no value
}

// Names are drawn from pictures kept by what they show: a name with "%2" or "%3" in it is
// a name of its own, never the picture of the name the number would make of it.
TEST(WheelCanvasView, APercentSignInANameNeverDrawsAnotherName)
{
    // Each case draws one name first and then a second one that contains a place marker. Were the
    // "%2" in "甲%2" replaced by 8, it would become "甲8", the name already kept.
    struct Case
    {
        const char *what;
        QString drawnFirst;
        QString then;
        std::function<void(WheelCanvasView &, const QString &)> name;
    } cases[] = {
        {"sector label", QStringLiteral("甲8"), QStringLiteral("甲%2"),
         [](WheelCanvasView &c, const QString &n) { c.slotContents[0] = WheelSlotContent::action(action(n)); }},
        {"preset name", QStringLiteral("方案0"), QStringLiteral("方案%3"),
         [](WheelCanvasView &c, const QString &n) { c.identity.presetName = n; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts with nothing kept, so the first render fills the store and the second meets
        // exactly that picture.
        WheelCanvasView::clearCaches();
        WheelCanvasView first = overlayCanvas(8);
        c.name(first, c.drawnFirst);
        WheelCanvasView then = overlayCanvas(8);
        c.name(then, c.then);
        const QImage firstPicture = render(first);
        EXPECT_NE(render(then), firstPicture);
        // Drawing the first name again from nothing must give the same pixels, which shows that
        // the difference above comes from the name and not from the state of the store.
        WheelCanvasView::clearCaches();
        EXPECT_EQ(render(first), firstPicture);
    }
}
