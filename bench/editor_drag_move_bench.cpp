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
    // Warm the drawing caches once, as the first frames of a real drag do.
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
    AppConfiguration value = configuration();
    ShortcutExecutionService shortcuts([](const QString &, PlaybackControl &) {});
    RunningShellWheelGuard guard(shortcuts, {});
    WheelEditorModel::Services services;
    services.configuration.read = [&] { return value; };
    services.configuration.write = [&](const AppConfiguration &c) { value = c; };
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
                const Figures f = measure(view, model, dpr);
                std::printf("%-6.0f %-6.2f %-8s %8.3f %8.3f %8.3f\n", dpr, model.geometry().scale(),
                            folder ? "open" : "closed", f.median, f.p99, f.worst);
            }
        }
    }
    return 0;
}
