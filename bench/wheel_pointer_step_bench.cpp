// Cost of one pointer step while the wheel is open: the hit test and highlight update of
// the overlay controller, then the overlay window's repaint of what the step changed.
// Prints median and worst over a sweep of pointer positions around the wheel, with and
// without an open folder ring; then the cost of each frame of the highlight's fade after
// a step (paint only), the memory of the cached drawings, and for comparison one full
// repaint of the wheel's drawing.
//
//   QT_QPA_PLATFORM=offscreen taskset -c 2,3 build/bench/wheel_pointer_step_bench 1
//   QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2 taskset -c 2,3 build/bench/wheel_pointer_step_bench 2
//   ... wheel_pointer_step_bench 2 composited    (as under a compositor: no shape, no copy of
//                                                  the screen; without it the window is shaped)
//
// Pinned to two cores of a shared machine: ratio 2, step with its repaint, median
// 0.54-0.86 ms (2.0-2.4 ms while the window composed each repaint in a frame image over a
// picture of the wheel at rest, clipped to its shape); ratio 1 0.26-0.30 ms (0.68 ms);
// cached drawings 3.6 MB at ratio 1 and 14.1 MB at ratio 2 (5.9 and 23.6 MB while each
// glow kept a picture of the whole ring). Through the widget's own painter, under paint
// regions made of rectangles apart: ratio 2 0.85 ms, ratio 1 0.37 ms, as with a painter of
// its own on the backing store's pixels (1.5 ms at ratio 2 under regions cut to the shape).
#include "model/AppConfiguration.h"
#include "wheel/WheelOverlayController.h"
#include "wheel/WheelOverlayView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

ActionItem makeAction(const QString &label, ActionType type = ActionType::shortcut)
{
    ActionItem a;
    a.id = QUuid::createUuid();
    a.type = type;
    a.label = label;
    a.icon = QStringLiteral("doc.on.doc");
    return a;
}

AppConfiguration configuration()
{
    AppConfiguration c;
    WheelPreset p;
    p.id = QUuid::createUuid();
    p.name = QStringLiteral("默认");
    for (int i = 0; i < 8; ++i) {
        if (i == 3) {
            WheelFolder f;
            f.id = QUuid::createUuid();
            f.label = QStringLiteral("文件夹");
            f.icon = QStringLiteral("folder.fill");
            for (int j = 0; j < 6; ++j) {
                const ActionItem a = makeAction(QStringLiteral("项目 %1").arg(j));
                c.actions.append(a);
                f.slotIDs.append(a.id);
            }
            p.folders.append(f);
            p.layout.slotIDs.append(f.id);
            continue;
        }
        const ActionItem a = makeAction(QStringLiteral("动作名称 %1").arg(i));
        c.actions.append(a);
        p.layout.slotIDs.append(a.id);
    }
    c.wheelPresets = {p};
    c.activeWheelPresetID = p.id;
    return c;
}

struct Figures
{
    double median = 0, worst = 0;
};

Figures summarise(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.back()};
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const double dpr = argc > 1 ? std::atof(argv[1]) : 1.0;
    if (qEnvironmentVariableIsSet("KV_ONE_THREAD"))
        QThreadPool::globalInstance()->setMaxThreadCount(1);
    WheelOverlayController::Environment env;
    env.unboundedWheelTrigger = [] { return true; };
    const bool composited = argc > 2 && std::strcmp(argv[2], "composited") == 0;
    env.isCompositing = [composited] { return composited; };
    WheelOverlayController controller(env);
    const AppConfiguration c = configuration();
    const QPointF centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    controller.present(c, QStringLiteral("全局"), QStringLiteral("默认"), 101, centre);
    const QPointF wheelCentre = QRectF(controller.panelFrame()).center();

    QImage frame(QSize(504, 504) * dpr, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(dpr);
    auto paintOnce = [&] {
        frame.fill(Qt::transparent);
        QPainter p(&frame);
        p.translate(52, 52);
        const WheelCanvasView canvas = controller.hostingView()->canvas();
        canvas.paint(p, controller.hostingView()->animationState());
    };
    paintOnce(); // warm the glass caches
    // Let the opening animation finish: the sweep measures the steady open wheel.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 400)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    std::vector<double> hitOnly, withPaint;
    int painted = 0;
    int frames = 0;
    QObject::connect(controller.hostingView(), &WheelOverlayView::framePainted, [&] { ++frames; });
    const int steps = 720;
    for (int round = 0; round < 2; ++round) {
        for (int s = 0; s < steps; ++s) {
            // Every step lands on another sector: of the main ring (round 0), of the
            // folder ring (round 1).
            const double angle = s * (2 * std::numbers::pi / (round == 0 ? 8 : 6)) * 1.5 + 0.1;
            const double radius = round == 0 ? 90 : 160;
            if (round == 1 && s % 90 == 0) // open the folder again now and then
                controller.updatePointer(wheelCentre + QPointF(std::cos(3.5 * std::numbers::pi / 4 - std::numbers::pi / 2) * 90,
                                                                  std::sin(3.5 * std::numbers::pi / 4 - std::numbers::pi / 2) * 90));
            const QPointF p = wheelCentre + radius * QPointF(std::cos(angle), std::sin(angle));
            QElapsedTimer t;
            t.start();
            controller.updatePointer(p);
            const double hit = t.nsecsElapsed() / 1e6;
            // The window repaints what the step changed, through Qt's own backing store.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            QCoreApplication::sendPostedEvents(controller.hostingView(), QEvent::UpdateLater);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            const double total = t.nsecsElapsed() / 1e6;
            hitOnly.push_back(hit);
            withPaint.push_back(total);
            ++painted;
        }
    }
    // The fade after a step: every frame the window paints until the highlight rests.
    std::vector<double> fadeFrames, stepPaints;
    {
        QElapsedTimer paintClock;
        bool inFade = false;
        struct PaintStart : QObject
        {
            QElapsedTimer *clock;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint)
                    clock->start();
                return false;
            }
        } filter;
        filter.clock = &paintClock;
        controller.hostingView()->installEventFilter(&filter);
        const auto conn = QObject::connect(controller.hostingView(), &WheelOverlayView::framePainted, [&] {
            (inFade ? fadeFrames : stepPaints).push_back(paintClock.nsecsElapsed() / 1e6);
        });
        for (int s = 0; s < 40; ++s) {
            const double angle = s * (2 * std::numbers::pi / 8) * 1.5 + 0.1;
            inFade = false;
            controller.updatePointer(wheelCentre + 90 * QPointF(std::cos(angle), std::sin(angle)));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            inFade = true;
            QElapsedTimer fade;
            fade.start();
            while (controller.hostingView()->isAnimating() || fade.elapsed() < 60) {
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 4);
                QThread::usleep(500);
            }
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        QObject::disconnect(conn);
        controller.hostingView()->removeEventFilter(&filter);
    }

    const Figures h = summarise(hitOnly);
    const Figures w = summarise(withPaint);
    std::printf("wheel pointer step (device pixel ratio %.1f, %s, %zu steps)\n", dpr,
                composited ? "composited" : "shaped", hitOnly.size());
    std::printf("  hit test + highlight update: median %.3f ms, worst %.3f ms\n", h.median, h.worst);
    std::printf("  ... plus the repaint:        median %.3f ms, worst %.3f ms (%d frames painted)\n", w.median,
                w.worst, frames);
    const Figures sp = summarise(stepPaints), ff = summarise(fadeFrames);
    std::printf("  paint of the step's frame:   median %.3f ms, worst %.3f ms (%zu frames)\n", sp.median, sp.worst,
                stepPaints.size());
    std::printf("  paint of each fade frame:    median %.3f ms, worst %.3f ms (%zu frames)\n", ff.median, ff.worst,
                fadeFrames.size());
    std::printf("  cached drawings: %.2f MB\n", WheelCanvasView::cachedBytes() / 1048576.0);
    // For comparison: one full repaint of the whole window's drawing into an image.
    std::vector<double> full;
    for (int i = 0; i < 100; ++i) {
        QElapsedTimer t;
        t.start();
        paintOnce();
        full.push_back(t.nsecsElapsed() / 1e6);
    }
    const Figures f = summarise(full);
    std::printf("  one full repaint (reference): median %.3f ms, worst %.3f ms\n", f.median, f.worst);
    Q_UNUSED(painted);
    return 0;
}
