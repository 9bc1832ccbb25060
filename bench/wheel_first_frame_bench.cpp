// The work behind the wheel's first frame, step by step, on the first start's wheel (its
// default configuration): the frost's blur of a quarter-size copy of the screen, the whole
// backdrop from a copy of the screen (convert, scale, blur, compose), what a press on its way
// prepares (the copy taken ahead at a quarter of the way, the first frame drawn over it at
// three quarters), the opening over what was prepared and over the copy alone, and the
// window's first paint, copied from the frame drawn ahead and drawn. Prints median and 90th
// percentile of each.
// Offscreen, no display needed:
//
//   QT_QPA_PLATFORM=offscreen taskset -c 2,3 build/bench/wheel_first_frame_bench [runs=200]
//   QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2 ... wheel_first_frame_bench
//   ... wheel_first_frame_bench 200 composited   (as under a compositor: no copy of the screen)
//
// The time from the drag step to the first changed pixel on a real desktop is measured by
// bench/menu_map_latency (bench/footprint_bench.sh --peer, bench/run_wheel_benchmarks.sh).
#include "model/ConfigStore.h"
#include "wheel/WheelDrawing.h"
#include "wheel/WheelMetrics.h"
#include "wheel/WheelOverlayController.h"
#include "wheel/WheelOverlayView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// A screen full of detail (seeded noise), as opaque 32-bit pixels.
QImage noisyScreen(QSize size, double ratio)
{
    QImage image(size * ratio, QImage::Format_RGB32);
    quint32 seed = 99;
    for (int y = 0; y < image.height(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            row[x] = qRgb(int(seed >> 24), int((seed >> 16) & 0xff), int((seed >> 8) & 0xff));
        }
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

struct Figures
{
    double median = 0, p90 = 0;
};

// Milliseconds of each of runs calls of step (after one call that is not counted).
Figures measure(int runs, const std::function<void()> &step, const std::function<void()> &before = {})
{
    if (before)
        before();
    step();
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        if (before)
            before();
        QElapsedTimer t;
        t.start();
        step();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 9 / 10)]};
}

void report(const char *what, Figures f)
{
    std::printf("  %-74s median %6.3f ms, p90 %6.3f ms\n", what, f.median, f.p90);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const bool composited = argc > 2 && std::strcmp(argv[2], "composited") == 0;
    const double ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    const QSize window(int(WheelMetrics::windowSide), int(WheelMetrics::windowSide));
    const QImage screen = noisyScreen(window, ratio);

    WheelOverlayController::Environment env;
    env.unboundedWheelTrigger = [] { return true; };
    env.isCompositing = [composited] { return composited; };
    env.copyScreen = [&screen](const QRect &) { return screen.copy(); };
    env.animationClock = [] { return 100.0; }; // every frame drawn at one moment
    WheelOverlayController controller(env);
    const AppConfiguration configuration = ConfigStore::newDefaultConfiguration();
    const QString app = QStringLiteral("全局"), preset = configuration.activeWheelPreset().name;
    controller.prewarm(&configuration);
    WheelOverlayView *view = controller.hostingView();
    const QPointF point = QGuiApplication::primaryScreen()->availableGeometry().center();

    std::printf("wheel's first frame (device pixel ratio %.1f, %s, %d runs each, the first start's wheel)\n", ratio,
                composited ? "composited" : "shaped, over a copy of the screen", runs);
    {
        const QImage quarter = screen.scaled(window / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                   .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QImage frost;
        report("frost: blur of the quarter-size copy (three box passes)",
               measure(runs, [&] { WheelDrawing::blurImage(frost, 6); }, [&] { frost = quarter.copy(); }));
    }
    if (!composited) {
        QImage copy;
        report("backdrop from a copy of the screen (convert, scale, blur, compose)",
               measure(runs, [&] { view->setBackdrop(std::move(copy)); },
                       [&] {
                           view->setBackdrop(QImage());
                           copy = screen.copy();
                       }));
    }
    const auto prepareFirstFrame = [&] { controller.prepareFirstFrame(configuration, app, preset); };
    report("the copy of the screen taken ahead and frosted (a press that slips short of 3/4)",
           measure(runs, [&] { controller.prepareBackdrop(point); }, [&] { controller.dropPreparedOpening(); }));
    report("the first frame drawn ahead over it (compose, draw: a press past 3/4)",
           measure(runs, prepareFirstFrame, [&] {
               controller.dropPreparedOpening();
               controller.prepareBackdrop(point);
           }));
    const auto open = [&] { controller.present(configuration, app, preset, 101, point); };
    report("the opening over what was prepared (the window shown)", measure(runs, open, [&] {
               controller.hideImmediately();
               controller.prepareBackdrop(point);
               prepareFirstFrame();
           }));
    report("the opening over the copy taken ahead alone (compose, the window shown)", measure(runs, open, [&] {
               controller.hideImmediately();
               controller.prepareBackdrop(point);
           }));

    QImage target(window * ratio, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(ratio);
    // What the window's first paint draws: all of it, or without a compositor its shape.
    const QRegion shown = composited ? QRegion(QRect(QPoint(), window)) : view->coveredRegion();
    const auto firstPaint = [&] {
        QPainter painter(&target);
        view->paintArea(painter, shown);
    };
    report("first paint of the whole window, copied from the frame drawn ahead", measure(runs, firstPaint, [&] {
               controller.hideImmediately();
               controller.prepareBackdrop(point);
               prepareFirstFrame();
               open();
           }));
    report("first paint of the whole window, drawn", measure(runs, firstPaint, [&] {
               controller.hideImmediately();
               open();
           }));
    controller.hideImmediately();
    return 0;
}
