// Cost of one pointer move while something is dragged over the wheel editor: the drop
// target's hit test and highlight update, then a full repaint of the editor (the upper
// bound of what changed), at device-pixel ratio 1 and 2, with and without an open folder,
// at the full preview size and a smaller one. Prints median, 99th percentile and worst.
//
//   QT_QPA_PLATFORM=offscreen build/bench/editor_drag_move_bench
#include "actions/RunningShellWheelGuard.h"
#include "actions/ShortcutExecutionService.h"
#include "editor/WheelEditorModel.h"
#include "editor/WheelEditorView.h"
#include "model/AppConfiguration.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

AppConfiguration configuration()
{
    AppConfiguration c;
    WheelPreset p;
    p.id = QUuid::createUuid();
    p.name = QStringLiteral("默认");
    p.layout = WheelLayout::empty();
    auto action = [&](const QString &label) {
        ActionItem a;
        a.id = QUuid::createUuid();
        a.type = ActionType::shortcut;
        a.label = label;
        a.shortcut = QStringLiteral("cmd+c");
        a.icon = QStringLiteral("doc.on.doc");
        c.actions.append(a);
        return a.id;
    };
    for (int i = 0; i < 8; ++i) {
        if (i == 3) {
            WheelFolder f;
            f.id = QUuid::createUuid();
            f.label = QStringLiteral("文件夹");
            f.icon = QStringLiteral("folder.fill");
            f.slotIDs = SlotList(8);
            for (int j = 0; j < 6; ++j)
                f.slotIDs[j] = action(QStringLiteral("项目 %1").arg(j));
            p.folders.append(f);
            p.layout.slotIDs[i] = f.id;
            continue;
        }
        p.layout.slotIDs[i] = action(QStringLiteral("动作名称 %1").arg(i));
    }
    c.wheelPresets = {p};
    c.activeWheelPresetID = p.id;
    c.addPreset(true);
    c.addPreset(false);
    c.activeWheelPresetID = c.wheelPresets[1].id;
    return c;
}

struct Figures
{
    double median, p99, worst;
};

Figures measure(WheelEditorView &view, WheelEditorModel &model, double dpr)
{
    QImage image(QSize(qCeil(view.width() * dpr), qCeil(view.height() * dpr)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    const QRectF square = view.canvasRect();
    const QPointF centre = square.center();
    std::vector<double> times;
    // One window shows one ratio and one scale: start from empty drawing caches and warm
    // them once, as the first frames of a real drag do.
    WheelCanvasView::clearCaches();
    for (int i = 0; i < 40; ++i) {
        model.updateDropTarget(centre + QPointF(std::cos(i * 0.3) * 90, std::sin(i * 0.3) * 90));
        image.fill(Qt::transparent);
        QPainter p(&image);
        view.render(p);
    }
    for (int i = 0; i < 600; ++i) {
        const double angle = i * 2 * std::numbers::pi / 150;
        const double radius = 30 + std::fmod(i * 1.7, 200.0) * square.width() / 424;
        const QPointF at = centre + QPointF(std::cos(angle) * radius, std::sin(angle) * radius);
        QElapsedTimer t;
        t.start();
        model.updateDropTarget(at);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            view.render(p);
        }
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    model.updateDropTarget(std::nullopt);
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times[size_t(times.size() * 0.99)], times.back()};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // As the overlay's pointer-step benchmark does: the raster engine's helper threads
    // only add wake-ups on a loaded machine.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    AppConfiguration value = configuration();
    ShortcutExecutionService shortcuts([](const QString &, PlaybackControl &) {});
    RunningShellWheelGuard guard(shortcuts, {});
    WheelEditorModel::Services services;
    services.configuration.read = [&] { return value; };
    QObject notifier; // its name change stands for "the draft changed"
    services.configuration.write = [&](const AppConfiguration &c) {
        value = c;
        notifier.setObjectName(QUuid::createUuid().toString());
    };
    services.configuration.observe = [&](QObject *context, std::function<void()> onChange) {
        QObject::connect(&notifier, &QObject::objectNameChanged, context, [onChange] { onChange(); });
    };
    services.guard = &guard;
    WheelEditorModel model(services);
    WheelEditorView view(&model, WheelAppearanceSource{});
    view.show();
    std::printf("pointer move during a drag over the wheel editor (hit test + highlight + full repaint), ms\n");
    std::printf("%-6s %-6s %-8s %8s %8s %8s\n", "dpr", "scale", "folder", "median", "p99", "worst");
    for (double height : {720.0, 470.0}) {
        view.resize(540, int(height));
        QCoreApplication::processEvents();
        for (double dpr : {1.0, 2.0}) {
            for (bool folder : {false, true}) {
                if (folder)
                    model.handleDoubleClick(3);
                else
                    model.closeFolderContents();
                // Let the shadow's fade of opening or closing the folder finish.
                QElapsedTimer settle;
                settle.start();
                while (settle.elapsed() < 400)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                const Figures f = measure(view, model, dpr);
                std::printf("%-6.0f %-6.2f %-8s %8.3f %8.3f %8.3f\n", dpr, model.geometry().scale(),
                            folder ? "open" : "closed", f.median, f.p99, f.worst);
            }
        }
    }

    // A preset switch: every frame of the slide while it runs (old wheel as a picture,
    // new one live), against the 16.7 ms of a 60 Hz frame.
    std::printf("\npreset switch slide, one frame (render), ms\n");
    std::printf("%-6s %8s %8s %8s %8s\n", "dpr", "frames", "median", "p99", "worst");
    view.resize(540, 720);
    QCoreApplication::processEvents();
    model.closeFolderContents();
    for (double dpr : {1.0, 2.0}) {
        QImage image(QSize(qCeil(view.width() * dpr), qCeil(view.height() * dpr)), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        std::vector<double> frames;
        for (int round = 0; round < 6; ++round) {
            AppConfiguration next = value;
            next.activeWheelPresetID = *value.presetIDAtOffset(1);
            services.configuration.write(next);
            QElapsedTimer clock;
            clock.start();
            while (view.isTransitionRunning() && clock.elapsed() < 2000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
                QElapsedTimer t;
                t.start();
                image.fill(Qt::transparent);
                {
                    QPainter p(&image);
                    view.render(p);
                }
                frames.push_back(t.nsecsElapsed() / 1e6);
            }
        }
        std::sort(frames.begin(), frames.end());
        if (!frames.empty())
            std::printf("%-6.0f %8zu %8.3f %8.3f %8.3f\n", dpr, frames.size(), frames[frames.size() / 2],
                        frames[size_t(frames.size() * 0.99)], frames.back());
    }
    return 0;
}
