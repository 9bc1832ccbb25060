// The overlay window repaints only what a step changed, over a cached picture of the
// resting wheel. Whatever it skips, the window must look exactly as a full repaint of the
// same moment: after pointer steps, folder rings and tooltips, a monitor's new value, a
// change of scheme; at device-pixel ratio 1 (the real backing store), 1.5 and 2 (the real
// backing store of a program started at that scale, and rendered).
#include "WheelTestSupport.h"

#include "support/ChildProcess.h"
#include "support/ShadeChecks.h"
#include "support/TestHelpers.h"
#include "support/XServer.h"

#include "actions/SystemMonitorSampler.h"
#include "model/MonitorMetric.h"
#include "wheel/WheelCenterButtonView.h"
#include "wheel/WheelLabelHoverTooltip.h"
#include "wheel/WheelMetrics.h"
#include "wheel/WheelOverlayController.h"
#include "wheel/WheelOverlayPanel.h"
#include "wheel/WheelOverlayView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QRegularExpression>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>

using namespace wheeltest;

namespace {

// The image over black, as a window's content shows without a compositor.
QImage overBlack(const QImage &image)
{
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::black);
    QPainter p(&out);
    p.drawImage(QPoint(), image.convertToFormat(QImage::Format_ARGB32_Premultiplied).copy());
    return out;
}

// The greatest difference of one channel between two images of one size, both shown over
// black (rounding of cached layers may differ by one step).
int maxDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 256;
    QImage ia = a, ib = b;
    ia.setDevicePixelRatio(1);
    ib.setDevicePixelRatio(1);
    const QImage x = overBlack(ia);
    const QImage y = overBlack(ib);
    int worst = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            worst = std::max({worst, std::abs(qRed(p[col]) - qRed(q[col])),
                              std::abs(qGreen(p[col]) - qGreen(q[col])), std::abs(qBlue(p[col]) - qBlue(q[col])),
                              std::abs(qAlpha(p[col]) - qAlpha(q[col]))});
        }
    }
    return worst;
}

// The greatest difference of one channel inside region (both images opaque there).
int maxDifferenceIn(const QImage &a, const QImage &b, const QRegion &region)
{
    if (a.size() != b.size())
        return 256;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    int worst = 0;
    for (const QRect &rect : region & x.rect()) {
        for (int row = rect.top(); row <= rect.bottom(); ++row) {
            const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
            const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
            for (int col = rect.left(); col <= rect.right(); ++col)
                worst = std::max({worst, std::abs(qRed(p[col]) - qRed(q[col])),
                                  std::abs(qGreen(p[col]) - qGreen(q[col])), std::abs(qBlue(p[col]) - qBlue(q[col]))});
        }
    }
    return worst;
}

// Counts pixels that are not fully transparent.
int visiblePixels(const QImage &image)
{
    const QImage x = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int count = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            count += qAlpha(p[col]) > 8;
    }
    return count;
}

// A clock for the wheel's animations that stands still until the test lets it go on, a
// leap ahead, and then runs as the steady clock does.
struct HeldAnimationClock
{
    double seconds = 100;
    QElapsedTimer running; // since it was let go
    double now() const { return running.isValid() ? seconds + double(running.nsecsElapsed()) / 1e9 : seconds; }
    void goOnAfter(double leap)
    {
        seconds = now() + leap;
        running.start();
    }
    void hold() { seconds = now(), running.invalidate(); }
};

// A clock for the wheel's animations four times as fast as the steady clock: each
// animation still paints frames between its start and its end, and a road of pointer
// steps waits a quarter as long for them.
std::function<double()> quickAnimationClock()
{
    auto steady = std::make_shared<QElapsedTimer>();
    steady->start();
    return [steady] { return 100 + 4 * double(steady->nsecsElapsed()) / 1e9; };
}

// Records the regions the view repaints.
struct PaintRecorder : QObject
{
    QList<QRegion> regions;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            regions << static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

struct Fixture
{
    SystemMonitorSampler figures;
    std::function<void()> monitorTick;
    bool dark = false;
    std::function<void()> schemeChanged;
    bool compositing = true;
    std::function<double()> clock;
    std::function<QImage(const QRect &)> copyScreen;
    bool screenChanged = false; // what the window is told of the screen since its copy
    WheelOverlayController controller;

    // Without a compositor the window is cut to the wheel's shape and paints a copy of
    // the screen under its glass (taken by screen, empty: Qt's grab). The animations run
    // on clock (empty: the steady clock).
    explicit Fixture(bool withCompositor = true, std::function<double()> animationClock = {},
                     std::function<QImage(const QRect &)> screen = {})
        : compositing(withCompositor), clock(std::move(animationClock)), copyScreen(std::move(screen)),
          controller(environment())
    {
    }

    WheelOverlayController::Environment environment()
    {
        WheelOverlayController::Environment env;
        env.unboundedWheelTrigger = [] { return true; };
        env.isCompositing = [this] { return compositing; };
        env.monitorFigures = &figures;
        env.observeMonitorTicks = [this](QObject *, std::function<void()> onTick) { monitorTick = onTick; };
        env.appearance.modeName = [] { return QStringLiteral("system"); };
        env.appearance.isDark = [this] { return dark; };
        env.appearance.observe = [this](QObject *, std::function<void()> onChange) { schemeChanged = onChange; };
        env.animationClock = clock;
        env.copyScreen = copyScreen;
        env.screenChanged = [this](const QRect &) { return screenChanged; };
        return env;
    }
    WheelOverlayView *view() const { return controller.hostingView(); }
    QPointF centre() const { return QRectF(controller.panelFrame()).center(); }
    void present(const AppConfiguration &configuration)
    {
        controller.present(configuration, QStringLiteral("应用"), QStringLiteral("默认"), 101,
                           QGuiApplication::primaryScreen()->availableGeometry().center());
        settle();
    }
    void move(double r, double clock) { controller.updatePointer(polar(centre(), r, clock)); }
    // Runs the event loop until nothing moves and every pending repaint is done: every
    // animation has settled and its final frame is painted, and then no paint has come for
    // 60 ms and three more turns of the loop (a repaint asked for waits on a short timer),
    // however slowly a loaded machine runs them.
    void settle() const
    {
        PaintRecorder paints;
        view()->installEventFilter(&paints);
        QElapsedTimer t, sincePaint;
        t.start();
        sincePaint.start();
        qsizetype seen = 0;
        int quietTurns = 0;
        while (t.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (paints.regions.size() != seen || view()->isAnimating() || view()->hasFramesToPaint()) {
                seen = paints.regions.size();
                sincePaint.restart();
                quietTurns = 0;
            } else if (sincePaint.elapsed() >= 60 && ++quietTurns >= 3) {
                break;
            }
        }
        view()->removeEventFilter(&paints);
    }

    QImage shown() const
    {
        const QRect r(QPoint(), controller.panel()->size());
        return QGuiApplication::primaryScreen()
            ->grabWindow(controller.panel()->winId(), r.x(), r.y(), r.width(), r.height())
            .toImage();
    }
    // The same moment drawn anew in full by the canvas itself, without any cache of the
    // window.
    QImage fullRepaint(double dpr = 1) const
    {
        QImage image(view()->size() * dpr, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.translate(WheelMetrics::windowMargin, WheelMetrics::windowMargin);
        view()->canvas().paint(p, view()->animationState());
        return image;
    }
    // One paint of the whole window by the view (over the screen's copy, without a
    // compositor), as the window's shape lets it through.
    QImage wholePaint(double dpr = 1) const
    {
        QImage image(view()->size() * dpr, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QPainter p(&image);
        view()->paintArea(p, QRegion(view()->rect()));
        return image;
    }
};

AppConfiguration wheelWithFolderAndLongLabel()
{
    Builder b;
    b.addAction(action(QStringLiteral("复制")));
    b.addFolder(QStringLiteral("文件夹"), {action(QStringLiteral("一")), action(QStringLiteral("二")),
                                          action(QStringLiteral("一个很长很长很长的动作名称需要提示"))});
    b.addAction(action(QStringLiteral("一个很长很长很长很长很长很长的动作名称")));
    b.addEmpty();
    b.addAction(action(QStringLiteral("粘贴")));
    b.addAction(action(QStringLiteral("撤销")));
    b.addAction(action(QStringLiteral("重做")));
    b.addAction(action(QStringLiteral("全选")));
    return b.build();
}

struct Step
{
    double radius;
    double clock;
};

// Pointer roads over the wheel of wheelWithFolderAndLongLabel (sector 1 holds the folder,
// sector 2 a cut label, sector 3 is empty).
const QList<QList<Step>> roads = {
    {{90, 10}, {90, 55}, {90, 100}},                  // neighbours, onto the cut label's tooltip
    {{90, 10}, {90, 190}, {90, 280}, {20, 0}},        // far jumps, then back into the dead zone
    {{90, 140}, {90, 170}, {90, 300}, {90, 330}},     // the empty sector and its neighbours
    {{90, 67}, {166, 40}, {166, 100}, {166, 160}},    // into the folder's ring and along it
    {{90, 67}, {166, 150}, {90, 250}, {20, 0}},       // a folder item, then away: the ring closes
};


// region (window coordinates) in device pixels at ratio, each rectangle rounded on its own.
QRegion inDevicePixels(const QRegion &region, double ratio)
{
    QRegion device;
    for (const QRect &rect : region)
        device += QRectF(rect.x() * ratio, rect.y() * ratio, rect.width() * ratio, rect.height() * ratio).toRect();
    return device;
}

// A program started at a scale of its own (QT_SCALE_FACTOR): the wheel opens and the
// pointer follows every road, args: "light" or "dark", "composited" or "shaped". After each
// step it prints "step ROAD STEP diff=D", D the greatest difference of one channel between
// what the window holds and what one paint of the whole window draws at that moment at
// the window's ratio (shaped: inside the window's shape as the window system gets it, in
// device pixels, over a copy of the screen with a pattern), then "done STEPS".
int overlayStepsAtScale(int argc, char **argv, const QStringList &args)
{
    QApplication app(argc, argv);
    const bool dark = args.value(0) == QLatin1String("dark");
    const bool composited = args.value(1) == QLatin1String("composited");
    int steps = 0;
    for (int r = 0; r < roads.size(); ++r) {
        Fixture fx(composited, quickAnimationClock());
        fx.dark = dark;
        fx.present(wheelWithFolderAndLongLabel());
        const double ratio = fx.view()->devicePixelRatioF();
        if (!composited) {
            // A screen with something on it, at the screen's ratio as the real copy is.
            QPixmap screen(fx.view()->size() * ratio);
            screen.setDevicePixelRatio(ratio);
            QPainter p(&screen);
            QLinearGradient g(QPointF(0, 0), QPointF(fx.view()->width(), fx.view()->height() / 3.0));
            g.setStops({{0, QColor(236, 238, 240)}, {0.5, QColor(40, 90, 160)}, {1, QColor(200, 120, 30)}});
            g.setSpread(QGradient::ReflectSpread);
            p.fillRect(QRect(QPoint(), fx.view()->size()), g);
            p.end();
            fx.view()->setBackdrop(screen);
            fx.settle();
        }
        auto difference = [&] {
            if (composited)
                return maxDifference(fx.shown(), fx.fullRepaint(ratio));
            const QImage shown = fx.shown();
            if (shown.size() != fx.view()->size() * ratio)
                return 256;
            // The shape in device pixels, as the window system is told it.
            const QRegion shape = inDevicePixels(fx.controller.panel()->shape(), ratio);
            return shape.isEmpty() ? 256 : maxDifferenceIn(shown, fx.wholePaint(ratio), shape);
        };
        std::printf("step %d opened diff=%d\n", r, difference());
        for (int s = 0; s < roads[r].size(); ++s) {
            fx.move(roads[r][s].radius, roads[r][s].clock);
            fx.settle();
            std::printf("step %d %d diff=%d\n", r, s, difference());
            ++steps;
        }
    }
    std::printf("done %d\n", steps);
    std::fflush(stdout);
    return 0;
}

KV_TEST_HELPER(overlay_steps_at_scale, overlayStepsAtScale);

} // namespace

TEST(WheelOverlayPaint, EveryStepLeavesTheWindowAsAFullRepaintWouldDrawIt)
{
    for (bool dark : {false, true}) {
        for (int r = 0; r < roads.size(); ++r) {
            Fixture fx(true, quickAnimationClock());
            fx.dark = dark;
            fx.present(wheelWithFolderAndLongLabel());
            ASSERT_LE(maxDifference(fx.shown(), fx.fullRepaint()), 2) << "opened, dark " << dark;
            for (int s = 0; s < roads[r].size(); ++s) {
                fx.move(roads[r][s].radius, roads[r][s].clock);
                fx.settle();
                EXPECT_LE(maxDifference(fx.shown(), fx.fullRepaint()), 2)
                    << "road " << r << " step " << s << " dark " << dark;
            }
        }
    }
}

TEST(WheelOverlayPaint, AShapedWindowWithoutACompositorShowsWhatAWholePaintDraws)
{
    // The window is cut to the wheel's shape and paints its parts over the copy of the
    // screen. After every step the shape must show what one paint of the whole window
    // draws at that moment.
    for (int r = 0; r < roads.size(); ++r) {
        Fixture fx(false, quickAnimationClock());
        fx.present(wheelWithFolderAndLongLabel());
        ASSERT_EQ(visiblePixels(fx.wholePaint()), fx.view()->width() * fx.view()->height())
            << "the screen's copy lies under it";
        for (int s = 0; s < roads[r].size(); ++s) {
            fx.move(roads[r][s].radius, roads[r][s].clock);
            fx.settle();
            EXPECT_LE(maxDifferenceIn(fx.shown(), fx.wholePaint(), fx.view()->coveredRegion()), 2)
                << "road " << r << " step " << s;
        }
    }
}

namespace {

// Where the hover bubble of canvas paints anything at all, its soft shadow included, in
// the window (empty without a bubble).
QRegion bubbleFootprint(const WheelCanvasView &canvas, QSize window)
{
    const auto tip = canvas.hoverTooltip();
    if (!tip)
        return {};
    QImage image(window, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        const QPointF centre = tip->second + QPointF(WheelMetrics::windowMargin, WheelMetrics::windowMargin);
        WheelLabelHoverTooltip{tip->first, WheelMetrics::hoverTooltipMaxWidth}.paint(p, centre, canvas.darkScheme);
    }
    QRegion painted;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width();) {
            if (!qAlpha(row[x])) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < image.width() && qAlpha(row[x]))
                ++x;
            painted += QRect(start, y, x - start, 1);
        }
    }
    return painted;
}

// The disc of the main ring's glass with its shadow, where the frosted copy of the screen
// lies under the wheel (window coordinates).
QRegion mainGlass()
{
    const double r = WheelMetrics::outerRadius + 16;
    const double c = WheelMetrics::windowSide / 2;
    return QRegion(QRectF(c - r, c - r, 2 * r, 2 * r).toAlignedRect(), QRegion::Ellipse);
}

// A screen full of fine detail (seeded noise), on which any blur or shift shows.
class NoisyScreen : public QWidget
{
public:
    NoisyScreen() : QWidget(nullptr, Qt::FramelessWindowHint)
    {
        setGeometry(QGuiApplication::primaryScreen()->geometry());
        m_picture = QImage(size(), QImage::Format_RGB32);
        quint32 seed = 12345;
        for (int y = 0; y < m_picture.height(); ++y) {
            QRgb *row = reinterpret_cast<QRgb *>(m_picture.scanLine(y));
            for (int x = 0; x < m_picture.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                row[x] = qRgb(seed >> 24, (seed >> 16) & 0xff, (seed >> 8) & 0xff);
            }
        }
    }
    QImage picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).drawImage(0, 0, m_picture); }

private:
    QImage m_picture;
};

// Five short labels, then three long ones that the sectors (5, 6 and 7) cut.
AppConfiguration wheelWithCutLabels()
{
    Builder b;
    for (const char *label : {"复制", "粘贴", "撤销", "重做", "全选"})
        b.addAction(action(QString::fromUtf8(label)));
    b.addAction(action(QStringLiteral("一个很长很长很长很长很长很长的动作名称")));
    b.addAction(action(QStringLiteral("另一个很长很长很长很长很长的动作名称")));
    b.addAction(action(QStringLiteral("第三个很长很长很长很长很长的动作名称")));
    return b.build();
}

} // namespace

TEST(WheelOverlayPaint, WithoutACompositorATooltipLiesInTheShapeWithNothingDarkAroundIt)
{
    // Without a compositor the window shows whatever its shape lets through, and a part of
    // the shape that no paint reached shows dark. A cut label's bubble lies wholly inside
    // the shape wherever it goes (from one cut label straight to the next too), and the
    // shape shows what one paint of the whole window draws, over the screen's copy.
    const AppConfiguration wheel = wheelWithCutLabels();
    for (const bool dark : {false, true}) {
        Fixture fx(false);
        fx.dark = dark;
        fx.present(wheel);
        // The screen behind the window, light (a test's screen gives no copy of its own).
        QPixmap screen(fx.view()->size());
        screen.fill(QColor(236, 238, 240));
        fx.view()->setBackdrop(screen);
        fx.settle();
        int bubbles = 0;
        for (const double clock : {337.0, 292.0, 247.0, 200.0, 292.0}) { // 7, 6, 5 (cut), 4, 6
            fx.move(90, clock);
            fx.settle();
            SCOPED_TRACE(testing::Message() << "dark " << dark << " at " << clock);
            const QRegion shape = fx.controller.panel()->shape();
            ASSERT_FALSE(shape.isEmpty());
            // Everything the bubble paints, its soft shadow too (its rectangle beyond them
            // shows the screen as it is).
            const QRegion bubble = bubbleFootprint(fx.view()->canvas(), fx.view()->size());
            if (!bubble.isEmpty()) {
                ++bubbles;
                EXPECT_TRUE((bubble - shape).isEmpty()) << "the bubble is cut by the shape";
                EXPECT_TRUE((shape - QRegion(WheelCanvasAnimator::tooltipRect(fx.view()->canvas())
                                                .translated(WheelMetrics::windowMargin, WheelMetrics::windowMargin)
                                                .toAlignedRect())
                             - mainGlass())
                                .isEmpty())
                    << "the shape reaches past what a repaint of the bubble paints";
            }
            EXPECT_LE(maxDifferenceIn(fx.shown(), fx.wholePaint(), shape), 2);
        }
        EXPECT_EQ(bubbles, 4);
    }
}

TEST(WheelOverlayPaint, WithoutACompositorTheScreenAroundTheBubbleShowsAsItIs)
{
    // Without a compositor the window shows a copy of the screen under the wheel's glass.
    // Around a cut label's bubble the screen must show unchanged: outside what the bubble
    // and its soft shadow paint, every pixel of the window as the screen shows it (the
    // window where its shape lets it through, the screen elsewhere) is the screen's own.
    const AppConfiguration wheel = wheelWithCutLabels();
    NoisyScreen screen;
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    for (const bool dark : {false, true}) {
        Fixture fx(false);
        fx.dark = dark;
        fx.present(wheel);
        const QRect frame = fx.controller.panelFrame();
        ASSERT_TRUE(screen.geometry().contains(frame));
        const QImage under = screen.picture().copy(frame.translated(-screen.geometry().topLeft()));
        for (const double clock : {337.0, 292.0, 247.0}) { // sectors 7, 6 and 5, each cut
            fx.move(90, clock);
            fx.settle();
            SCOPED_TRACE(testing::Message() << "dark " << dark << " at " << clock);
            const QRegion footprint = bubbleFootprint(fx.view()->canvas(), fx.view()->size());
            ASSERT_FALSE(footprint.isEmpty());
            const QRegion shape = fx.controller.panel()->shape();
            EXPECT_TRUE((footprint - shape).isEmpty()) << "the shape cuts the bubble or its shadow";
            // What the screen shows: the window inside its shape, the screen outside it.
            QImage seen = under.convertToFormat(QImage::Format_RGB32);
            {
                QPainter p(&seen);
                p.setClipRegion(shape);
                p.drawImage(0, 0, fx.shown());
            }
            const QRegion around = QRegion(fx.view()->rect()) - mainGlass() - footprint;
            EXPECT_EQ(maxDifferenceIn(seen, under, around), 0);
        }
    }
}

TEST(WheelOverlayPaint, WithoutACompositorTheGlassesShadowsShadeTheScreenAndNeverReplaceIt)
{
    // Without a compositor the copy of the screen is frosted under the glass alone. Where
    // only the glass's shadows lie (the band around the main ring, the gap between it and
    // an open folder's ring, the band around that ring) the window shows the screen, at
    // most darkened or tinted by a shadow's or glow's opacity.
    NoisyScreen screen;
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    const double c = WheelMetrics::windowSide / 2;
    const auto ring = [c](double inner, double outer) {
        return QRegion(QRectF(c - outer, c - outer, 2 * outer, 2 * outer).toAlignedRect(), QRegion::Ellipse)
               - QRegion(QRectF(c - inner, c - inner, 2 * inner, 2 * inner).toAlignedRect(), QRegion::Ellipse);
    };
    const double main = WheelMetrics::outerRadius, folder = WheelMetrics::folderRingOuterRadius;
    // Short labels only: nothing the wheel draws reaches into its glass's shadows.
    Builder b;
    b.addAction(action(QStringLiteral("复制")));
    b.addFolder(QStringLiteral("文件夹"), {action(QStringLiteral("一")), action(QStringLiteral("二")),
                                          action(QStringLiteral("三"))});
    for (const char *label : {"粘贴", "撤销", "重做", "全选", "保存", "剪切"})
        b.addAction(action(QString::fromUtf8(label)));
    const AppConfiguration wheel = b.build();
    const struct
    {
        const char *what;
        Step step;
        QRegion shadowsAlone;
    } cases[] = {
        {"the main ring", {90, 190}, ring(main + 3, main + 14)},
        {"an open folder's ring", {90, 67},
         ring(main + 3, WheelMetrics::folderRingInnerRadius - 3) + ring(folder + 3, folder + 12)},
    };
    for (const bool dark : {false, true}) {
        for (const auto &k : cases) {
            SCOPED_TRACE(testing::Message() << k.what << ", dark " << dark);
            Fixture fx(false, quickAnimationClock());
            fx.dark = dark;
            fx.present(wheel);
            fx.move(k.step.radius, k.step.clock);
            fx.settle();
            const QRect frame = fx.controller.panelFrame();
            ASSERT_TRUE(screen.geometry().contains(frame));
            const QImage under = screen.picture().copy(frame.translated(-screen.geometry().topLeft()));
            const QImage shown = fx.shown().convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(shown.size(), under.size());
            const QRegion checked = k.shadowsAlone & fx.controller.panel()->shape();
            ASSERT_FALSE(checked.isEmpty());
            int replaced = 0;
            for (const QRect &rect : checked) {
                for (int y = rect.top(); y <= rect.bottom(); ++y) {
                    for (int x = rect.left(); x <= rect.right(); ++x) {
                        if (!kvtest::shadedFrom(under.pixel(x, y), shown.pixel(x, y), 0.3))
                            ++replaced;
                    }
                }
            }
            EXPECT_EQ(replaced, 0) << "pixels under the glass's shadows show something else than the screen";
        }
    }
}

TEST(WheelOverlayPaint, AnAnimationWhoseNextFrameComesLateStillEndsOnItsFinalFrame)
{
    // On a busy machine the frame after the first one may come only once an animation has
    // settled. The window must still end on the settled picture, not on that first frame.
    // The animations run on a clock of the test's: held until the first frame is painted,
    // then moved past the animation's end before the loop turns again.
    const struct
    {
        const char *what;
        bool opened; // the wheel is open and at rest before
        std::function<void(Fixture &)> start;
    } cases[] = {
        {"the opening", false,
         [](Fixture &fx) {
             fx.controller.present(wheelWithFolderAndLongLabel(), QStringLiteral("应用"), QStringLiteral("默认"), 101,
                                   QGuiApplication::primaryScreen()->availableGeometry().center());
         }},
        {"a pointer step", true, [](Fixture &fx) { fx.move(90, 190); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        HeldAnimationClock clock;
        Fixture fx(true, [&clock] { return clock.now(); });
        fx.controller.prewarm(); // makes the window's view
        if (c.opened) {
            fx.controller.present(wheelWithFolderAndLongLabel(), QStringLiteral("应用"), QStringLiteral("默认"),
                                  101, QGuiApplication::primaryScreen()->availableGeometry().center());
            clock.goOnAfter(10);
            fx.settle();
            clock.hold();
        }
        int frames = 0;
        QObject::connect(fx.view(), &WheelOverlayView::framePainted, [&] { ++frames; });
        c.start(fx);
        ASSERT_TRUE(QTest::qWaitFor([&] { return frames > 0; }, 30000)) << "no first frame";
        ASSERT_TRUE(fx.view()->isAnimating());
        // The program gets no turn of its loop until the animation has settled.
        clock.goOnAfter(10);
        fx.settle();
        EXPECT_LE(maxDifference(fx.shown(), fx.fullRepaint()), 2);
    }
}

TEST(WheelOverlayPaint, AStepRepaintsOnlyWhatItChanges)
{
    Fixture fx;
    fx.present(wheelWithFolderAndLongLabel());
    fx.move(90, 190); // sector 4
    fx.settle();
    PaintRecorder recorder;
    fx.view()->installEventFilter(&recorder);
    fx.move(90, 235); // its neighbour, sector 5
    fx.settle();
    fx.view()->removeEventFilter(&recorder);
    ASSERT_FALSE(recorder.regions.isEmpty());
    QRegion all;
    for (const QRegion &r : std::as_const(recorder.regions))
        all += r;
    // Far less than the window, and nothing of the opposite side of the wheel.
    qint64 area = 0;
    for (const QRect &rect : all)
        area += qint64(rect.width()) * rect.height();
    const QRect window = fx.view()->rect();
    EXPECT_LT(area, qint64(window.width()) * window.height() / 3);
    const QPointF opposite = QPointF(WheelMetrics::windowSide / 2, WheelMetrics::windowSide / 2)
                             + QPointF(-80, -40); // sector 7 / 0 side, far from 4 and 5
    EXPECT_FALSE(all.contains(opposite.toPoint()));
}

TEST(WheelOverlayPaint, EveryPaintEventIsMadeOfWholeRectanglesApart)
{
    // The widget's painter is clipped to the paint event's region; the raster engine keeps
    // to its direct path only under a clip of one rectangle. Every part of a paint event's
    // region (what touches, joined) must be a whole rectangle, with a compositor and
    // without one (where the window is cut to the wheel's shape), along every road.
    for (const bool composited : {true, false}) {
        for (int r = 0; r < roads.size(); ++r) {
            SCOPED_TRACE(testing::Message() << (composited ? "composited" : "shaped") << ", road " << r);
            Fixture fx(composited, quickAnimationClock());
            fx.present(wheelWithFolderAndLongLabel());
            PaintRecorder recorder;
            fx.view()->installEventFilter(&recorder);
            for (const Step &step : roads[r]) {
                fx.move(step.radius, step.clock);
                fx.settle();
            }
            fx.view()->removeEventFilter(&recorder);
            ASSERT_FALSE(recorder.regions.isEmpty());
            for (const QRegion &region : std::as_const(recorder.regions)) {
                // The connected parts: rectangles that touch or overlap, joined.
                QList<QRegion> parts;
                const auto grown = [](const QRegion &part) {
                    QRegion around;
                    for (const QRect &rect : part)
                        around += rect.adjusted(-1, -1, 1, 1);
                    return around;
                };
                for (const QRect &rect : region) {
                    QRegion part(rect);
                    for (qsizetype i = 0; i < parts.size();) {
                        if (!(parts[i] & grown(part)).isEmpty()) {
                            part += parts.takeAt(i);
                            i = 0;
                        } else {
                            ++i;
                        }
                    }
                    parts << part;
                }
                for (const QRegion &part : std::as_const(parts))
                    EXPECT_TRUE(part == QRegion(part.boundingRect()))
                        << "a part of " << part.rectCount() << " rectangles in " << testing::PrintToString(part.boundingRect());
            }
        }
    }
}

TEST(WheelOverlayPaint, AMonitorsNewValueShowsWithoutAPointerStep)
{
    Fixture fx;
    Builder b;
    b.addAction(action(QStringLiteral("复制")));
    b.addAction(MonitorMetric(MonitorMetric::memoryUsage).builtInAction());
    b.addAction(action(QStringLiteral("粘贴")));
    b.addAction(action(QStringLiteral("撤销")));
    fx.figures.memoryUsage = 0.21;
    fx.present(b.build());
    fx.move(90, 10);
    fx.settle();
    const QImage before = fx.shown();
    ASSERT_TRUE(fx.monitorTick);
    fx.figures.memoryUsage = 0.87;
    fx.monitorTick();
    fx.settle();
    const QImage after = fx.shown();
    EXPECT_GT(maxDifference(before, after), 16) << "the new value is drawn";
    EXPECT_LE(maxDifference(after, fx.fullRepaint()), 2);
}

TEST(WheelOverlayPaint, ASchemeChangeRedrawsTheCachedWheel)
{
    Fixture fx;
    fx.present(wheelWithFolderAndLongLabel());
    fx.move(90, 10);
    fx.settle();
    const QImage light = fx.shown();
    ASSERT_TRUE(fx.schemeChanged);
    fx.dark = true;
    fx.schemeChanged();
    fx.settle();
    EXPECT_GT(maxDifference(light, fx.shown()), 16);
    fx.move(90, 100);
    fx.settle();
    EXPECT_LE(maxDifference(fx.shown(), fx.fullRepaint()), 2);
}

TEST(WheelOverlayPaint, AtRatioTwoTheRepaintedRegionsGiveTheFullPicture)
{
    // The real window runs at ratio 1 here: paint what the window repaints into an image
    // of ratio 2, region by region, and compare it with a full drawing at ratio 2.
    Fixture fx;
    fx.present(wheelWithFolderAndLongLabel());
    const QSize side = fx.view()->size();
    auto render = [&](QImage &into, const QRegion &region) {
        QPainter p(&into);
        fx.view()->paintArea(p, region);
    };
    auto fresh = [&] {
        QImage image(side * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        render(image, QRegion(QRect(QPoint(), side)));
        return image;
    };
    QImage incremental = fresh();
    PaintRecorder recorder;
    fx.view()->installEventFilter(&recorder);
    for (const Step &step : roads[3] + roads[1]) {
        recorder.regions.clear();
        fx.move(step.radius, step.clock);
        fx.settle();
        fx.view()->removeEventFilter(&recorder);
        for (const QRegion &r : std::as_const(recorder.regions)) {
            // A repaint draws over what the window holds: clear the region first, as the
            // backing store of a translucent window does.
            QPainter clear(&incremental);
            clear.setCompositionMode(QPainter::CompositionMode_Source);
            for (const QRect &rect : r)
                clear.fillRect(rect, Qt::transparent);
            clear.end();
            render(incremental, r);
        }
        fx.view()->installEventFilter(&recorder);
        EXPECT_LE(maxDifference(incremental, fx.fullRepaint(2)), 2) << "step at " << step.radius << ", " << step.clock;
    }
    fx.view()->removeEventFilter(&recorder);
}

namespace {

// A desktop for programs started at a scale of their own: room for the wheel at scale 2,
// no window manager (the wheel's window is not managed).
kvtest::XServer::Options scaledDesktop()
{
    kvtest::XServer::Options options;
    options.size = QSize(1920, 1200);
    options.windowManager = false;
    return options;
}

// Runs the helper name with args on x in a program at scale until it says "done N" and
// ends; the matches of pattern among the lines it printed, and N in *done. None, with the
// failure told, when it did not finish.
QList<QRegularExpressionMatch> helperLinesAtScale(kvtest::XServer &x, const QString &name, const QStringList &args,
                                                  const char *scale, const QRegularExpression &pattern, int *done)
{
    kvtest::ChildProcess *helper = x.spawn(kvtest::helperProgram(), kvtest::helperArguments(name, args),
                                           {QStringLiteral("QT_SCALE_FACTOR=%1").arg(QLatin1String(scale))});
    if (!helper) {
        ADD_FAILURE() << "the helper did not start";
        return {};
    }
    QString last;
    if (!helper->waitForLine([](const QString &l) { return l.startsWith(QLatin1String("done ")); }, 240000, &last)) {
        ADD_FAILURE() << helper->lines().join(QLatin1String(" | ")).toStdString();
        return {};
    }
    *done = last.section(QLatin1Char(' '), 1).toInt();
    QList<QRegularExpressionMatch> matches;
    for (const QString &line : helper->lines())
        if (const auto m = pattern.match(line); m.hasMatch())
            matches << m;
    EXPECT_EQ(helper->waitForExit(60000), 0);
    return matches;
}

} // namespace

TEST(WheelOverlayPaint, AtFractionalAndDoubleScaleEveryStepLeavesTheWindowAsAFullRepaintWouldDrawIt)
{
    // The real window on an X server, in a program started at scale 1.5 or 2: the
    // repainted parts meet on whole device pixels (at 1.5 a window coordinate may fall
    // between two), with and without a compositor, light and dark.
    kvtest::XServer x(scaledDesktop());
    ASSERT_TRUE(x.start()) << x.error().toStdString();
    int total = 0;
    for (const auto &road : roads)
        total += int(road.size());
    static const QRegularExpression stepLine(QStringLiteral("^step (\\d+) (\\S+) diff=(\\d+)$"));
    for (const char *scale : {"1.5", "2"}) {
        for (const char *scheme : {"light", "dark"}) {
            for (const char *mode : {"composited", "shaped"}) {
                SCOPED_TRACE(testing::Message() << "scale " << scale << ", " << scheme << ", " << mode);
                int done = 0;
                const auto steps = helperLinesAtScale(x, QStringLiteral("overlay_steps_at_scale"),
                                                      {QLatin1String(scheme), QLatin1String(mode)}, scale, stepLine,
                                                      &done);
                EXPECT_EQ(done, total);
                for (const QRegularExpressionMatch &m : steps)
                    EXPECT_LE(m.captured(3).toInt(), 2) << m.captured(0).toStdString();
                EXPECT_EQ(steps.size(), total + int(roads.size())); // each road's opening too
            }
        }
    }
}

TEST(WheelOverlayPaint, TheFirstFrameOfAnOpeningAlreadyShowsTheWheel)
{
    // The animations run on a clock of the test's, held at the opening's start until its
    // first frame has been painted, however late that frame comes.
    HeldAnimationClock clock;
    Fixture fx(true, [&clock] { return clock.now(); });
    fx.controller.prewarm();
    // What each painted frame showed: the canvas drawn in the state of that moment.
    QList<int> visible;
    QObject::connect(fx.view(), &WheelOverlayView::framePainted,
                     [&] { visible << visiblePixels(fx.fullRepaint()); });
    fx.controller.present(wheelWithFolderAndLongLabel(), QStringLiteral("应用"), QStringLiteral("默认"), 101,
                          QGuiApplication::primaryScreen()->availableGeometry().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !visible.isEmpty(); }, 30000)) << "no frame painted";
    // The very first painted frame already shows a good part of the ring (no blank frame
    // before it), and the opening still grows from there.
    EXPECT_GT(visible.first(), 2000);
    clock.goOnAfter(10);
    fx.settle();
    EXPECT_GT(visiblePixels(fx.fullRepaint()), visible.first());
}

TEST(WheelOverlayPaint, TheCentresCachedNamesLookAsDrawnDirectly)
{
    // The names in the centre are drawn once and copied; the copy must sit on the pixel
    // grid the text had when drawn directly over the centre's glass, at ratio 1 and 2.
    for (double dpr : {1.0, 2.0}) {
        for (bool lit : {false, true}) {
            WheelCanvasView canvas;
            canvas.sectorCount = 0;
            canvas.canvasSize = WheelMetrics::canvasSide;
            canvas.outerRadius = WheelMetrics::outerRadius;
            canvas.isPresented = true;
            canvas.showsRingOutlines = true;
            canvas.identity = {QStringLiteral("终端"), QStringLiteral("写作")};
            auto image = [&] {
                QImage i(QSize(400, 400) * dpr, QImage::Format_ARGB32_Premultiplied);
                i.setDevicePixelRatio(dpr);
                i.fill(Qt::transparent);
                return i;
            };
            WheelCanvasAnimationState state = canvas.restingState();
            state.centreHighlight = lit ? 1 : 0;
            QImage cached = image();
            {
                QPainter p(&cached);
                canvas.paint(p, state);
            }
            WheelCanvasView unnamed = canvas;
            unnamed.identity = {QString(), QString()};
            QImage direct = image();
            {
                QPainter p(&direct);
                unnamed.paint(p, state);
                p.setRenderHint(QPainter::Antialiasing);
                WheelCenterButtonView{canvas.centerDiameter(), canvas.identity, lit, 1, 1, true,
                                      WheelGlassStyleVariant::liveOverlay}
                    .paintNames(p, canvas.center(), false);
            }
            EXPECT_LE(maxDifference(cached, direct), 3) << "ratio " << dpr << " lit " << lit;
        }
    }
}

namespace {

// A screen of fine detail, the same wherever it is copied from (seeded by each pixel's
// place on it, and by what was drawn on it: each redraw shows other pixels), under frame at
// the screen's ratio: what the real screen's copy gives, whatever windows of earlier
// openings left on the test's screen.
QImage noisyScreenUnder(const QRect &frame, quint32 redraws = 0)
{
    const double ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    const QPoint origin = (QPointF(frame.topLeft()) * ratio).toPoint();
    QImage image((QSizeF(frame.size()) * ratio).toSize(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            quint32 seed = quint32(origin.x() + x) * 2654435761u ^ quint32(origin.y() + y) * 40503u ^ redraws;
            seed = seed * 1664525u + 1013904223u;
            row[x] = qRgb(int(seed >> 24), int((seed >> 16) & 0xff), int((seed >> 8) & 0xff));
        }
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

// What an opening used: the copies of the screen it took, and whether its first frame was
// the one drawn ahead.
struct OpeningMade
{
    int copies = -1;
    bool firstFrameAhead = false;
};

// What a gesture on its way prepares for an opening of wheel at point: the copy of the
// screen taken at takenAt's window, and with firstFrame the first frame drawn over it.
std::function<void(WheelOverlayController &)> preparation(const AppConfiguration &wheel, QPointF takenAt,
                                                          bool firstFrame)
{
    return [wheel, takenAt, firstFrame](WheelOverlayController &controller) {
        controller.prepareBackdrop(takenAt);
        if (firstFrame)
            controller.prepareFirstFrame(wheel, QStringLiteral("应用"), QStringLiteral("默认"));
    };
}

// What the window shows when its first frame has been painted: the opening of wheel at
// point, made with the clock held, after prepare (which may prepare the opening ahead);
// redrawn: between prepare and the opening something is drawn on the screen under the
// window, and the window is told so. *made tells what the opening used. The window is
// read once its first frame has reached it, before any other frame; an opening whose
// second frame came first (a busy machine) is made again. Null when none could be read.
QImage firstFrameShown(bool composited, bool dark, const AppConfiguration &wheel, QPointF point,
                       const std::function<void(WheelOverlayController &)> &prepare, OpeningMade *made = nullptr,
                       bool redrawn = false)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        HeldAnimationClock clock;
        int taken = 0;
        quint32 redraws = 0;
        Fixture fx(composited, [&clock] { return clock.now(); }, [&taken, &redraws](const QRect &frame) {
            ++taken;
            return noisyScreenUnder(frame, redraws);
        });
        fx.dark = dark;
        fx.controller.prewarm();
        prepare(fx.controller);
        if (redrawn) {
            redraws = 0x5a5a5au;
            fx.screenChanged = true;
        }
        int frames = 0;
        bool read = false, ahead = false;
        QImage shown;
        QObject::connect(fx.view(), &WheelOverlayView::framePainted, [&] {
            if (++frames > 1)
                return;
            ahead = fx.view()->hasFirstFrameAhead();
            // The window holds the frame once the paint has been handed to it.
            QMetaObject::invokeMethod(
                fx.view(),
                [&] {
                    if (frames == 1)
                        shown = fx.shown();
                    read = true;
                },
                Qt::QueuedConnection);
        });
        fx.controller.present(wheel, QStringLiteral("应用"), QStringLiteral("默认"), 101, point);
        if (!QTest::qWaitFor([&] { return read; }, 30000))
            return {};
        if (shown.isNull())
            continue;
        if (made)
            *made = {taken, ahead};
        return shown;
    }
    return {};
}

// The ways an opening may find what was prepared ahead, each with what it must use: the
// copy taken ahead alone, the copy and the first frame drawn over it, and those two after
// something was drawn under the window (both thrown away: the screen copied again, the
// frame drawn as it comes). With a compositor nothing is copied, and a first frame drawn
// ahead over nothing stands whatever was drawn under the window.
struct PreparedCase
{
    const char *what;
    bool firstFrame;
    bool redrawn;
};
const PreparedCase preparedCases[] = {
    {"copy", false, false},
    {"frame", true, false},
    {"redrawn", true, true},
};

OpeningMade expectedUse(const PreparedCase &k, bool composited)
{
    if (composited)
        return {0, k.firstFrame};
    return {k.redrawn ? 2 : 1, k.firstFrame && !k.redrawn};
}

} // namespace

TEST(WheelOverlayPaint, WhatWasPreparedAheadShowsThePixelsTheOpeningPaints)
{
    // The press may take the copy of the screen ahead and draw the wheel's first frame over
    // it, which the opening shows unless something was drawn under the window since. The
    // window must show the very pixels of an opening with nothing prepared over the screen
    // as it is then: with a compositor (nothing is copied), and without one over the copy
    // frosted under the glass, light and dark.
    const AppConfiguration wheel = wheelWithFolderAndLongLabel();
    const QPointF point = QGuiApplication::primaryScreen()->availableGeometry().center();
    for (const bool composited : {true, false}) {
        for (const bool dark : {false, true}) {
            for (const PreparedCase &k : preparedCases) {
                SCOPED_TRACE(testing::Message() << (composited ? "composited" : "shaped") << ", dark " << dark << ", "
                                                << k.what);
                const QImage drawn = firstFrameShown(composited, dark, wheel, point, [](WheelOverlayController &) {},
                                                     nullptr, k.redrawn);
                OpeningMade made;
                const QImage shown = firstFrameShown(composited, dark, wheel, point,
                                                     preparation(wheel, point, k.firstFrame), &made, k.redrawn);
                ASSERT_FALSE(drawn.isNull());
                ASSERT_FALSE(shown.isNull());
                const OpeningMade expected = expectedUse(k, composited);
                EXPECT_EQ(made.copies, expected.copies);
                EXPECT_EQ(made.firstFrameAhead, expected.firstFrameAhead);
                // Without a compositor the window shows what it paints inside its shape alone.
                EXPECT_EQ(composited ? maxDifference(drawn, shown) : maxDifferenceIn(drawn, shown, mainGlass()), 0);
            }
        }
    }
}

namespace {

// A program started at a scale of its own (QT_SCALE_FACTOR): for each of composited and
// shaped, light and dark, and each of preparedCases, prints
// "first MODE DARK CASE copies=C ahead=A diff=D", C the copies of the screen the opening
// took, A whether its first frame was the one drawn ahead, D the greatest difference of
// one channel between its first frame and the first frame of an opening with nothing
// prepared (inside the window's shape when shaped); then "done N".
int firstFrameAtScale(int argc, char **argv, const QStringList &)
{
    QApplication app(argc, argv);
    const AppConfiguration wheel = wheelWithFolderAndLongLabel();
    const QPointF point = QGuiApplication::primaryScreen()->availableGeometry().center();
    const double ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    // The glass with its shadow in device pixels, where the shaped window shows.
    const QRegion glass = inDevicePixels(mainGlass(), ratio);
    int lines = 0;
    for (const bool composited : {true, false}) {
        for (const bool dark : {false, true}) {
            for (const PreparedCase &k : preparedCases) {
                const QImage drawn = firstFrameShown(composited, dark, wheel, point, [](WheelOverlayController &) {},
                                                     nullptr, k.redrawn);
                OpeningMade made;
                const QImage shown = firstFrameShown(composited, dark, wheel, point,
                                                     preparation(wheel, point, k.firstFrame), &made, k.redrawn);
                const int diff = drawn.isNull() || shown.isNull() ? 256
                                 : composited                     ? maxDifference(drawn, shown)
                                                                  : maxDifferenceIn(drawn, shown, glass);
                std::printf("first %s %s %s copies=%d ahead=%d diff=%d\n", composited ? "composited" : "shaped",
                            dark ? "dark" : "light", k.what, made.copies, int(made.firstFrameAhead), diff);
                ++lines;
            }
        }
    }
    std::printf("done %d\n", lines);
    std::fflush(stdout);
    return 0;
}

KV_TEST_HELPER(first_frame_at_scale, firstFrameAtScale);

} // namespace

TEST(WheelOverlayPaint, AtFractionalAndDoubleScaleWhatWasPreparedAheadShowsThePixelsTheOpeningPaints)
{
    // On an X server, in a program started at scale 1.5 (the window's device pixels do not
    // fall on whole logical ones) and 2: what was prepared ahead is used as at scale 1,
    // and must be painted onto the very pixels the opening paints; something drawn under
    // the window since throws it away there too.
    kvtest::XServer x(scaledDesktop());
    ASSERT_TRUE(x.start()) << x.error().toStdString();
    static const QRegularExpression firstLine(
        QStringLiteral("^first (\\S+) (\\S+) (\\S+) copies=(-?\\d+) ahead=(\\d) diff=(\\d+)$"));
    const int lines = 2 * 2 * int(std::size(preparedCases));
    for (const char *scale : {"1.5", "2"}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        int done = 0;
        const auto frames = helperLinesAtScale(x, QStringLiteral("first_frame_at_scale"), {}, scale, firstLine, &done);
        for (const QRegularExpressionMatch &m : frames) {
            const auto k = std::find_if(std::begin(preparedCases), std::end(preparedCases),
                                        [&](const PreparedCase &c) { return m.captured(3) == QLatin1String(c.what); });
            ASSERT_NE(k, std::end(preparedCases)) << m.captured(0).toStdString();
            const OpeningMade expected = expectedUse(*k, m.captured(1) == QStringLiteral("composited"));
            EXPECT_EQ(m.captured(4).toInt(), expected.copies) << m.captured(0).toStdString();
            EXPECT_EQ(m.captured(5).toInt(), int(expected.firstFrameAhead)) << m.captured(0).toStdString();
            EXPECT_EQ(m.captured(6).toInt(), 0) << m.captured(0).toStdString();
        }
        EXPECT_EQ(frames.size(), lines);
        EXPECT_EQ(done, lines);
    }
}

TEST(WheelOverlayPaint, WhatWasPreparedAheadForAnotherPlaceIsTakenAgain)
{
    // The wheel may open elsewhere than where the gesture prepared it (a window's place
    // known ahead no longer fits): the copy and the frame made for the other place give way
    // to a copy taken as the wheel opens, which the window shows as an opening with nothing
    // prepared does.
    const AppConfiguration wheel = wheelWithFolderAndLongLabel();
    const QPointF point = QGuiApplication::primaryScreen()->availableGeometry().center();
    const QImage drawn = firstFrameShown(false, false, wheel, point, [](WheelOverlayController &) {});
    ASSERT_FALSE(drawn.isNull());
    OpeningMade made;
    const QImage shown =
        firstFrameShown(false, false, wheel, point, preparation(wheel, point + QPointF(-37, 23), true), &made);
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(made.copies, 2);
    EXPECT_FALSE(made.firstFrameAhead);
    EXPECT_EQ(maxDifferenceIn(drawn, shown, mainGlass()), 0);
}

namespace {

// Holds back what makes a window paint (its expose, the repaints asked of it) until
// release(), which exposes it as the window system does once it has mapped it: a window
// shown on a busy machine or X server.
struct PaintHold : QObject
{
    QWidget *window = nullptr;
    bool held = true;
    bool eventFilter(QObject *, QEvent *event) override
    {
        return held && (event->type() == QEvent::Expose || event->type() == QEvent::UpdateRequest);
    }
    void release()
    {
        held = false;
        QExposeEvent expose(QRegion(QRect(QPoint(), window->size())));
        QCoreApplication::sendEvent(window->windowHandle(), &expose);
    }
};

} // namespace

TEST(WheelOverlayPaint, AFirstFrameDrawnAheadShownOnlyOnceTheOpeningSettledEndsOnTheSettledWheel)
{
    // The window may be exposed only once the opening's spring has run its course. Its
    // first paint then copies the frame drawn ahead, the moment the opening began (the
    // wheel nearly transparent); the frames after it must still come and end on the wheel
    // at rest. The animations run on a clock of the test's, held at the opening's start and
    // moved past its end before the window is exposed.
    const AppConfiguration wheel = wheelWithFolderAndLongLabel();
    const QPointF point = QGuiApplication::primaryScreen()->availableGeometry().center();
    HeldAnimationClock clock;
    Fixture fx(true, [&clock] { return clock.now(); });
    fx.controller.prewarm();
    preparation(wheel, point, true)(fx.controller);
    ASSERT_TRUE(fx.view()->hasFirstFrameAhead());
    PaintHold hold;
    hold.window = fx.controller.panel();
    hold.window->installEventFilter(&hold);
    ASSERT_NE(hold.window->windowHandle(), nullptr);
    hold.window->windowHandle()->installEventFilter(&hold);
    int frames = 0;
    bool copied = false;
    QObject::connect(fx.view(), &WheelOverlayView::framePainted, [&] {
        if (++frames == 1)
            copied = fx.view()->hasFirstFrameAhead();
    });
    fx.controller.present(wheel, QStringLiteral("应用"), QStringLiteral("默认"), 101, point);
    clock.goOnAfter(10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fx.view()->isTimingFrames(); }, 30000))
        << "the opening's frames did not stop";
    ASSERT_EQ(frames, 0) << "the window painted before it was exposed";
    hold.release();
    fx.settle();
    EXPECT_TRUE(copied) << "the first frame was drawn, not copied";
    EXPECT_GE(frames, 2) << "no frame after the first one";
    // The wheel at rest, drawn anew in full.
    QImage resting(fx.view()->size(), QImage::Format_ARGB32_Premultiplied);
    resting.fill(Qt::transparent);
    {
        QPainter p(&resting);
        p.translate(WheelMetrics::windowMargin, WheelMetrics::windowMargin);
        const WheelCanvasView canvas = fx.view()->canvas();
        canvas.paint(p, canvas.restingState());
    }
    EXPECT_LE(maxDifference(fx.shown(), resting), 2);
}
