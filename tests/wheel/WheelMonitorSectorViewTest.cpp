// The monitor sector view: its sizes, colours, rings and value lines, and what it paints.
#include <QImage>
#include <QPainter>
#include <QtMath>
#include <gtest/gtest.h>

#include "actions/SystemMonitorSampler.h"
#include "model/ActionItem.h"
#include "model/WheelSlotContent.h"
#include "wheel/WheelMonitorSectorView.h"
#include "wheel/WheelSectorLabel.h"

namespace {

using View = WheelMonitorSectorView;

// The width grows with the scale, so the same case can be tried at several scales with
// proportional results. Naming the font family keeps the measured text from depending on the
// application's default font.
View::Options options(MonitorMetric metric, View::Style style = View::Style::overlay, qreal scale = 1)
{
    View::Options o;
    o.metric = metric;
    o.style = style;
    o.contentScale = scale;
    o.labelMaxWidth = 60 * scale;
    o.fontFamily = QStringLiteral("DejaVu Sans");
    return o;
}

// Allows each channel to be off by 2 out of 255, which absorbs the rounding of blending and of
// premultiplied storage.
bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2
        && std::abs(a.alpha() - b.alpha()) <= 2;
}

} // namespace

TEST(MonitorSectorView, DerivedSizes)
{
    const SystemMonitorSampler sampler;
    const struct
    {
        MonitorMetric metric;
        View::Style style;
        qreal scale;
        qreal icon, line, emblem;
    } cases[] = {
        {MonitorMetric::cpuUsage, View::Style::overlay, 1, 18, 1.98, 18 + 2 * 1.98 + 4},
        {MonitorMetric::cpuUsage, View::Style::editor, 2, 32, 3.52, 32 + 2 * 3.52 + 8},
        {MonitorMetric::batteryLevel, View::Style::overlay, 1, 18, 1.98, 18 + 2},
        {MonitorMetric::networkTraffic, View::Style::editor, 0.5, 8, 1.5, 8 + 3 + 2}, // line width at least 1.5
    };
    // The icon is 18 in the overlay and 16 in the editor, times the scale. The ring line is 0.11
    // of the icon but at least 1.5: 18 gives 1.98, while 8 would give 0.88 and is raised. A metric
    // that can show a ring gets icon + 2 lines + 4 x scale as its emblem side, and network traffic
    // keeps that room even while its ring is hidden, so the emblem does not change size when the
    // ring appears.
    for (const auto &c : cases) {
        const View::Layout l = View::layout(options(c.metric, c.style, c.scale), sampler);
        EXPECT_DOUBLE_EQ(l.iconSize, c.icon);
        EXPECT_DOUBLE_EQ(l.ringLineWidth, c.line);
        EXPECT_DOUBLE_EQ(l.emblemSide, c.emblem);
        EXPECT_DOUBLE_EQ(l.value.width(), 60 * c.scale);
        // Layout rectangles are relative to the point the view is painted at, so callers must add
        // that point before comparing them with pixels.
        EXPECT_NEAR(l.emblem.center().x(), 0, 1e-9);
        // emblem, spacing and value stack up around the centre
        EXPECT_NEAR(l.emblem.top() + l.value.bottom(), 0, 1e-9);
        // Emblem, gap and value are centred as one block: the emblem's top is as far above zero as
        // the value's bottom is below it.
        EXPECT_DOUBLE_EQ(l.value.top() - l.emblem.bottom(), 2 * c.scale);
    }
}

TEST(MonitorSectorView, ColoursFollowHighlightAndStyle)
{
    const SystemMonitorSampler sampler;
    for (const bool dark : {false, true}) {
        const QColor primary = View::primaryColor(dark);
        // The accent colour is left unset here, so the highlighted symbol falls back to the
        // default accent of the scheme.
        View::Options o = options(MonitorMetric::memoryUsage);
        o.darkScheme = dark;

        o.isHighlighted = true;
        View::Layout l = View::layout(o, sampler);
        EXPECT_EQ(l.symbolColor, View::defaultAccentColor(dark));
        EXPECT_EQ(l.valueColor, primary);

        o.isHighlighted = false;
        l = View::layout(o, sampler);
        EXPECT_NEAR(l.symbolColor.alphaF(), 0.82, 0.01);
        EXPECT_NEAR(l.valueColor.alphaF(), 0.78, 0.01);
        // QColor::rgb() leaves out the alpha, so this compares the colour alone; the dimming was
        // checked through alphaF above.
        EXPECT_EQ(l.valueColor.rgb(), primary.rgb());

        o.style = View::Style::editor;
        l = View::layout(o, sampler);
        EXPECT_NEAR(l.symbolColor.alphaF(), 0.85, 0.01);
        EXPECT_NEAR(l.valueColor.alphaF(), 0.88, 0.01);
        // Losing the highlight dims symbol and value but leaves the gauge ring in its full colour.
        EXPECT_EQ(l.ringColor, View::ringColor(MonitorMetric::memoryUsage, dark));
    }
    View::Options custom = options(MonitorMetric::cpuUsage);
    custom.isHighlighted = true;
    // An accent colour that is set replaces the default one for the highlighted symbol.
    custom.accentColor = QColor(200, 10, 10);
    EXPECT_EQ(View::layout(custom, sampler).symbolColor, QColor(200, 10, 10));
}

TEST(MonitorSectorView, RingsByMetric)
{
    SystemMonitorSampler sampler;
    // Only the processor load is set. The traffic and disk rates stay at their initial values, so
    // these two metrics, which can show an activity ring, are expected to show none.
    sampler.cpuUsage = 0.3;
    const struct
    {
        MonitorMetric metric;
        View::Ring ring;
    } cases[] = {
        {MonitorMetric::cpuUsage, View::Ring::gauge},       {MonitorMetric::memoryUsage, View::Ring::gauge},
        {MonitorMetric::diskSpace, View::Ring::gauge},      {MonitorMetric::swapUsage, View::Ring::gauge},
        {MonitorMetric::cpuTemperature, View::Ring::none},  {MonitorMetric::thermalState, View::Ring::none},
        {MonitorMetric::batteryLevel, View::Ring::none},    {MonitorMetric::systemPower, View::Ring::none},
        {MonitorMetric::networkTraffic, View::Ring::none},  {MonitorMetric::diskIO, View::Ring::none},
    };
    for (const auto &c : cases)
        EXPECT_EQ(View::layout(options(c.metric), sampler).ring, c.ring) << int(c.metric);

    const View::Layout cpu = View::layout(options(MonitorMetric::cpuUsage), sampler);
    EXPECT_DOUBLE_EQ(cpu.gaugeFraction, 0.3);
    // A pen paints half its width on either side of the rectangle, so the inset of half a line
    // plus 1 keeps the stroke inside the emblem. In numbers: 25.96 - 2 x 1.99 = 21.98.
    const qreal inset = cpu.ringLineWidth / 2 + 1;
    EXPECT_DOUBLE_EQ(cpu.ringRect.width(), cpu.emblemSide - 2 * inset);

    View::Options animated = options(MonitorMetric::cpuUsage);
    // A displayed fraction takes precedence over the sampler's 0.3. This is how a running
    // animation shows a value between the old and the new figure.
    animated.displayedGaugeFraction = 0.1;
    EXPECT_DOUBLE_EQ(View::layout(animated, sampler).gaugeFraction, 0.1);
}

TEST(MonitorSectorView, ActivityRingAboveOneKilobytePerSecond)
{
    const struct
    {
        MonitorMetric metric;
        double a, b;
        bool shown;
    } cases[] = {
        {MonitorMetric::networkTraffic, 1024, 1024, false},
        {MonitorMetric::networkTraffic, 1025, 0, true},
        {MonitorMetric::networkTraffic, 0, 1025, true},
        {MonitorMetric::diskIO, 1024, 1024, false},
        {MonitorMetric::diskIO, 0, 5000, true},
    };
    // The limit applies to each direction by itself and is strict: 1024 both ways shows nothing
    // although the sum is 2048, while 1025 one way is enough.
    for (const auto &c : cases) {
        SystemMonitorSampler s;
        if (c.metric == MonitorMetric::networkTraffic) {
            s.downloadSpeed = c.a;
            s.uploadSpeed = c.b;
        } else {
            s.diskReadSpeed = c.a;
            s.diskWriteSpeed = c.b;
        }
        const View::Layout l = View::layout(options(c.metric, View::Style::overlay, 2), s);
        EXPECT_EQ(l.ring == View::Ring::activity, c.shown) << c.a << " " << c.b;
        if (c.shown) {
            EXPECT_DOUBLE_EQ(l.ringStrokeWidth, 2);
            EXPECT_NEAR(l.ringColor.alphaF(), 0.28, 0.01);
            EXPECT_EQ(l.ringColor.rgb(), View::ringColor(c.metric, false).rgb());
            // The rectangle is 2 inside the emblem on each side, so the 2-wide stroke, centred on
            // it, ends 1 short of the emblem's edge.
            EXPECT_DOUBLE_EQ(l.ringRect.width(), l.emblemSide - 4);
        }
    }
}

TEST(MonitorSectorView, ValueLinesAndFontSizes)
{
    // Fills in just the figures that the rows below read; noBattery keeps every initial value and
    // so stands for figures that are not there yet.
    SystemMonitorSampler charging;
    charging.batteryLevel = 0.8;
    charging.batteryIsCharging = true;
    charging.batteryChargingPowerWatts = 9.5;
    charging.downloadSpeed = 2048;
    charging.diskWriteSpeed = 2 * 1048576.0;
    charging.cpuTemperature = 47.5;
    SystemMonitorSampler noBattery;

    const struct
    {
        MonitorMetric metric;
        const SystemMonitorSampler *sampler;
        View::Style style;
        bool compact;
        QStringList lines;
        int pixelSize;
    } cases[] = {
        {MonitorMetric::networkTraffic, &charging, View::Style::editor, false, {"↓   2K/s", "↑   0K/s"}, 16},
        {MonitorMetric::networkTraffic, &charging, View::Style::overlay, false, {"↓   2K/s", "↑   0K/s"}, 14},
        {MonitorMetric::diskIO, &charging, View::Style::overlay, true, {"↓   0K/s", "↑ 2.0M/s"}, 12},
        {MonitorMetric::batteryLevel, &charging, View::Style::editor, false, {"80%", "9.5W"}, 20},
        {MonitorMetric::batteryLevel, &charging, View::Style::overlay, true, {"80%", "9.5W"}, 16},
        {MonitorMetric::batteryLevel, &noBattery, View::Style::overlay, false, {"--"}, 20},
        {MonitorMetric::cpuTemperature, &charging, View::Style::editor, false, {"48°"}, 22},
        {MonitorMetric::cpuTemperature, &noBattery, View::Style::overlay, false, {"--°"}, 20},
        {MonitorMetric::cpuUsage, &noBattery, View::Style::editor, true, {"0%"}, 18}, // compact: 9 whatever the style
        {MonitorMetric::cpuUsage, &noBattery, View::Style::overlay, true, {"0%"}, 18},
    };
    // The scale of 2 doubles the font sizes, so 16 in the table means 8 at scale 1. Rates are
    // padded to equal length: "↓   2K/s" and "↑ 2.0M/s" both have 8 characters, which keeps the
    // units in line under each other. A temperature of 47.5 rounds up to 48.
    for (const auto &c : cases) {
        View::Options o = options(c.metric, c.style, 2);
        o.isCompact = c.compact;
        const View::Layout l = View::layout(o, *c.sampler);
        EXPECT_EQ(l.lines, c.lines) << c.lines.join('|').toStdString();
        EXPECT_EQ(l.font.pixelSize(), c.pixelSize) << c.lines.join('|').toStdString();
    }

    // Rates are set in a fixed-width font into a fixed height; a charging battery's two
    // lines are spaced by the scale and never squeezed.
    View::Options rates = options(MonitorMetric::networkTraffic, View::Style::overlay, 2);
    const QFontMetricsF fixed(View::layout(rates, charging).font);
    // Many proportional fonts also give all digits one width, so equal digits prove little; the
    // space and the letter M on the next line differ unless the font is truly fixed-width.
    EXPECT_DOUBLE_EQ(fixed.horizontalAdvance(QStringLiteral("1111")), fixed.horizontalAdvance(QStringLiteral("8888")));
    EXPECT_DOUBLE_EQ(fixed.horizontalAdvance(QStringLiteral(" ")), fixed.horizontalAdvance(QStringLiteral("M")));
    EXPECT_DOUBLE_EQ(View::layout(rates, charging).value.height(), 32);
    const View::Layout battery = View::layout(options(MonitorMetric::batteryLevel, View::Style::overlay, 2), charging);
    EXPECT_DOUBLE_EQ(battery.lineSpacing, 2);
    // The box must hold two full text lines plus the spacing of 2 between them, otherwise the
    // second line, the charging power, would be cut.
    EXPECT_GE(battery.value.height(), 2 * QFontMetricsF(battery.font).height() + 2);
    EXPECT_EQ(battery.font.weight(), QFont::DemiBold);
}

TEST(MonitorSectorView, OneLineValueShrinksToFitButNotBelowTwoThirds)
{
    SystemMonitorSampler s;
    s.thermalState = SystemMonitorSampler::thermalCritical; // "危险"
    // Scale 4 makes the steps between whole pixel sizes small compared with the font, so shrinking
    // is easy to tell from rounding.
    View::Options o = options(MonitorMetric::thermalState, View::Style::editor, 4); // 44 px
    o.labelMaxWidth = 1000;
    EXPECT_EQ(View::layout(o, s).font.pixelSize(), 44);

    o.labelMaxWidth = 60;
    const View::Layout narrow = View::layout(o, s);
    EXPECT_LT(narrow.font.pixelSize(), 44);
    // The lower limit is 44 x 0.65 = 28.6. Sizes are whole pixels and are rounded up here, so 29
    // is the smallest allowed.
    EXPECT_GE(narrow.font.pixelSize(), qCeil(44 * 0.65));
    // The half unit over 60 allows for fractional text widths.
    EXPECT_LE(QFontMetricsF(narrow.font).horizontalAdvance(narrow.lines.first()), 60.5);

    o.labelMaxWidth = 10; // cannot fit even at 0.65: the size stops there, the text is elided
    const View::Layout tiny = View::layout(o, s);
    EXPECT_EQ(tiny.font.pixelSize(), qCeil(44 * 0.65));
    EXPECT_NE(tiny.lines.first(), QStringLiteral("危险"));
}

TEST(MonitorSectorView, GaugePaintsClockwiseFromTwelve)
{
    const struct
    {
        double fraction;
        std::vector<int> paintedDegrees;
        std::vector<int> emptyDegrees;
    } cases[] = {
        {0.25, {10, 45, 80}, {100, 135, 225, 315}},
        {1.0, {10, 45, 135, 225, 315, 350}, {}},
        {0.0, {}, {45, 135, 225, 315}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fraction);
        SystemMonitorSampler s;
        s.cpuUsage = c.fraction;
        View::Options o = options(MonitorMetric::cpuUsage, View::Style::overlay, 4);
        QPixmap blank(8, 8); // an empty symbol, so only the ring is drawn
        blank.fill(Qt::transparent);
        o.symbol = QIcon(blank);
        QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is read; painting has to be
            // finished by then.
            QPainter p(&image);
            View::paint(p, QPointF(150, 150), o, s);
        }
        // Asks for the layout with the same options and figures that were painted, to learn where
        // the ring went. This holds only as long as paint places things by layout.
        const View::Layout l = View::layout(o, s);
        const QPointF centre = l.ringRect.center() + QPointF(150, 150);
        const qreal radius = l.ringRect.width() / 2;
        auto at = [&](int degrees) {
            // Degrees run clockwise from 12 o'clock: sin gives x, and minus cos gives y because y
            // grows downward. At 90 degrees the sample is the point furthest right on the ring.
            const qreal a = qDegreesToRadians(qreal(degrees));
            return image.pixelColor((centre + QPointF(radius * std::sin(a), -radius * std::cos(a))).toPoint());
        };
        const QColor orange = View::ringColor(MonitorMetric::cpuUsage, false);
        // The painted part must have the ring colour, and the rest must be fully transparent, so
        // no faint track may lie behind the arc.
        for (int d : c.paintedDegrees)
            EXPECT_TRUE(near(at(d), orange)) << d << " " << at(d).name(QColor::HexArgb).toStdString();
        for (int d : c.emptyDegrees)
            EXPECT_EQ(at(d).alpha(), 0) << d;
    }
}

TEST(MonitorSectorView, PaintsTintedSymbolAndValue)
{
    SystemMonitorSampler s;
    QImage symbolImage(32, 32, QImage::Format_ARGB32_Premultiplied);
    // An opaque black square makes the result clear: a green centre can only come from tinting,
    // and the shape covers the emblem's middle whatever the rounding.
    symbolImage.fill(Qt::black);
    View::Options o = options(MonitorMetric::cpuTemperature, View::Style::overlay, 2);
    o.symbol = QIcon(QPixmap::fromImage(symbolImage));
    o.isHighlighted = true;
    o.accentColor = QColor(0, 200, 0);
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        View::paint(p, QPointF(100, 100), o, s);
    }
    // No temperature is set, so the value reads "--°"; even without a figure there is text to
    // find.
    const View::Layout l = View::layout(o, s);
    // The symbol takes the accent colour whatever its own colours are.
    EXPECT_TRUE(near(image.pixelColor((l.emblem.center() + QPointF(100, 100)).toPoint()), QColor(0, 200, 0)));
    // Some dark text pixels lie in the value box ("--°" in the full primary colour).
    int dark = 0;
    // toAlignedRect rounds outward so that no edge pixel of the text is missed, and a QRect's
    // bottom and right are part of it, hence the <= in the loops.
    const QRect value = l.value.translated(100, 100).toAlignedRect();
    for (int y = value.top(); y <= value.bottom(); ++y)
        for (int x = value.left(); x <= value.right(); ++x)
            dark += image.pixelColor(x, y).lightness() < 80;
    // A low count is enough, since the number of dark pixels varies with the font and its
    // smoothing.
    EXPECT_GT(dark, 10);
}

TEST(MonitorSectorView, EaseOutCurve)
{
    EXPECT_DOUBLE_EQ(View::Transitions::easeOut(0), 0);
    EXPECT_NEAR(View::Transitions::easeOut(1), 1, 1e-9);
    // Values outside 0 to 1 are held at the ends, so a frame drawn late cannot push a gauge past
    // its target.
    EXPECT_NEAR(View::Transitions::easeOut(-1), 0, 1e-9);
    EXPECT_NEAR(View::Transitions::easeOut(2), 1, 1e-9);
    double last = 0;
    for (int i = 1; i <= 10; ++i) { // rising, ahead of linear (fast start, slow end)
        const double v = View::Transitions::easeOut(i / 10.0);
        EXPECT_GT(v, last);
        // The small allowance is for the last step, where the curve and the straight line both
        // reach 1 and rounding could put the curve just below it.
        EXPECT_GE(v, i / 10.0 - 1e-9);
        last = v;
    }
}

TEST(MonitorSectorView, GaugeEasesTowardsANewFraction)
{
    // Transitions remembers what each key showed last, and the caller passes the time in
    // milliseconds, so a test can step through an animation without waiting. The calls must
    // therefore be made in the order of their times.
    View::Transitions transitions;
    SystemMonitorSampler s;
    s.cpuUsage = 0.2;
    const View::Options o = options(MonitorMetric::cpuUsage);
    // First sight: the value as it is, nothing moving.
    const View::Options first = transitions.apply("cpu", o, s, 1000);
    // Nothing was shown before under this key, so there is nothing to ease from and the sampler's
    // own figure is used.
    EXPECT_FALSE(first.displayedGaugeFraction);
    EXPECT_DOUBLE_EQ(View::layout(first, s).gaugeFraction, 0.2);
    EXPECT_FALSE(transitions.isAnimating(1000));

    s.cpuUsage = 0.6;
    const struct
    {
        qint64 at;
        double low, high;
    } frames[] = {
        {2000, 0.2, 0.2 + 1e-9},                                    // the change starts from what was shown
        {2000 + View::gaugeAnimationMs / 2, 0.4, 0.6},              // past halfway at half time
        {2000 + View::gaugeAnimationMs, 0.6 - 1e-9, 0.6 + 1e-9},    // arrived
        {9000, 0.6 - 1e-9, 0.6 + 1e-9},
    };
    for (const auto &f : frames) {
        // Reading through the optional is valid here because after the first change the displayed
        // fraction stays set, even at 9000 when the movement is long over.
        const double shown = *transitions.apply("cpu", o, s, f.at).displayedGaugeFraction;
        EXPECT_GE(shown, f.low) << f.at;
        EXPECT_LE(shown, f.high) << f.at;
        // The end instant no longer counts as animating, so a caller that repaints while this is
        // true stops once the final value has been drawn.
        EXPECT_EQ(transitions.isAnimating(f.at), f.at < 2000 + View::gaugeAnimationMs) << f.at;
    }

    // A change mid-way continues from the value on screen, not from the old target.
    s.cpuUsage = 0.0;
    // Starts a move from 0.6 down to 0. At half time the gauge has covered at least half the way,
    // as the frames above require, so it shows about 0.3 or less when the target changes again.
    transitions.apply("cpu", o, s, 10000);
    s.cpuUsage = 1.0;
    const double midway = *transitions.apply("cpu", o, s, 10000 + View::gaugeAnimationMs / 2).displayedGaugeFraction;
    // Asking twice for the same instant must give the same value: the second call finds the target
    // unchanged and must not start over or move on.
    const double restarted = *transitions.apply("cpu", o, s, 10000 + View::gaugeAnimationMs / 2).displayedGaugeFraction;
    EXPECT_DOUBLE_EQ(midway, restarted);
    EXPECT_LT(midway, 0.6);
}

TEST(MonitorSectorView, ChangedValueCrossFades)
{
    View::Transitions transitions;
    SystemMonitorSampler s;
    s.cpuTemperature = 50;
    const View::Options o = options(MonitorMetric::cpuTemperature);
    // The first call only records what is shown; a fade needs an earlier value to fade from.
    transitions.apply("t", o, s, 0);
    s.cpuTemperature = 51;
    View::Options shown = transitions.apply("t", o, s, 100);
    EXPECT_EQ(shown.previousLines, QStringList{"50°"});
    // At the instant of the change the old lines are still fully shown: 0 is the start of the fade
    // and 1 its end.
    EXPECT_DOUBLE_EQ(shown.valueTransition, 0);
    shown = transitions.apply("t", o, s, 100 + View::valueAnimationMs / 2);
    // Strictly past one half at half time means the fade is eased and not linear.
    EXPECT_GT(shown.valueTransition, 0.5);
    EXPECT_LT(shown.valueTransition, 1);
    EXPECT_TRUE(transitions.isAnimating(100 + View::valueAnimationMs / 2));
    shown = transitions.apply("t", o, s, 100 + View::valueAnimationMs);
    // The old lines are dropped at the end, so a finished fade leaves nothing extra to draw.
    EXPECT_TRUE(shown.previousLines.isEmpty());
    EXPECT_DOUBLE_EQ(shown.valueTransition, 1);
    EXPECT_FALSE(transitions.isAnimating(100 + View::valueAnimationMs));

    // Rates change every second and are simply redrawn.
    SystemMonitorSampler r;
    // A new key in the same object: what "t" showed must have no influence on "n".
    const View::Options net = options(MonitorMetric::networkTraffic);
    transitions.apply("n", net, r, 0);
    r.downloadSpeed = 5000;
    EXPECT_TRUE(transitions.apply("n", net, r, 10).previousLines.isEmpty());
    // isAnimating takes no key and answers for everything tracked. The time asked about is earlier
    // than the end of the fade under "t", so a fade that has finished must stay finished.
    EXPECT_FALSE(transitions.isAnimating(10 + View::valueAnimationMs));
}

TEST(MonitorSectorView, OptionsOfAWheelSectorLabel)
{
    WheelSectorLabel label;
    label.content = WheelSlotContent::action(MonitorMetric(MonitorMetric::diskIO).builtInAction());
    label.style = WheelSectorLabelStyle::editor;
    label.isHighlighted = true;
    label.contentScale = 1.5;
    label.sectorCount = 8;
    // The label carries the state of the sector, and the options must repeat it, including the
    // width the label works out from its sector count. The second argument is the colour scheme.
    const View::Options o = View::optionsFor(label, true);
    EXPECT_EQ(o.metric, MonitorMetric::diskIO);
    EXPECT_EQ(o.style, WheelSectorLabelStyle::editor);
    EXPECT_TRUE(o.isHighlighted);
    EXPECT_FALSE(o.isCompact);
    EXPECT_DOUBLE_EQ(o.contentScale, 1.5);
    EXPECT_DOUBLE_EQ(o.labelMaxWidth, label.labelMaxWidth());
    EXPECT_TRUE(o.darkScheme);

    // A monitor action whose content names no metric shows the processor load.
    ActionItem odd = MonitorMetric(MonitorMetric::swapUsage).builtInAction();
    // Only the content is replaced; the rest is still the built-in swap action. The metric is thus
    // read from the content, and an unknown name falls back instead of failing.
    odd.content = QStringLiteral("fanSpeed");
    label.content = WheelSlotContent::action(odd);
    EXPECT_EQ(View::optionsFor(label, false).metric, MonitorMetric::cpuUsage);
}
