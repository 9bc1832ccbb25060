// Renders monitor sectors offscreen to PNG pictures for people to look at (not a test):
//  - WHEEL.png: the wheel's own canvas drawing (dark and light) of a preset of the ten
//    monitor actions, with this machine's live figures from the shared monitor service
//    held for two samples a second apart;
//  - SECTORS.png: plain wheels whose labels are drawn by the monitor sector view, with
//    this machine's figures and with those of a charging laptop (the metrics this machine
//    does not have).
//
//   QT_QPA_PLATFORM=offscreen monitor_sector_render WHEEL.png SECTORS.png
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QThread>
#include <QtMath>

#include <cstdio>

#include "actions/SystemMonitorService.h"
#include "model/ActionItem.h"
#include "model/WheelSlotContent.h"
#include "wheel/WheelCanvasView.h"
#include "wheel/WheelMonitorSectorView.h"

namespace {

void drawWheel(QPainter &p, QPointF centre, const SystemMonitorSampler &sampler, bool dark, int highlighted,
               const QString &caption)
{
    const qreal outer = 150, inner = 52;
    const QList<MonitorMetric> &metrics = MonitorMetric::allCases();
    const int n = int(metrics.size());
    QPainterPath ring;
    ring.addEllipse(centre, outer, outer);
    ring.addEllipse(centre, inner, inner);
    ring.setFillRule(Qt::OddEvenFill);
    p.setPen(Qt::NoPen);
    p.setBrush(dark ? QColor(40, 42, 48, 235) : QColor(246, 246, 248, 240));
    p.drawPath(ring);
    const QColor line = dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 30);
    for (int i = 0; i < n; ++i) {
        const qreal start = -90 - 180.0 / n + i * 360.0 / n; // sector i centred on its angle
        if (i == highlighted) {
            QPainterPath sector;
            sector.arcMoveTo(QRectF(centre - QPointF(outer, outer), QSizeF(2 * outer, 2 * outer)), -start);
            sector.arcTo(QRectF(centre - QPointF(outer, outer), QSizeF(2 * outer, 2 * outer)), -start, -360.0 / n);
            sector.arcTo(QRectF(centre - QPointF(inner, inner), QSizeF(2 * inner, 2 * inner)), -start - 360.0 / n, 360.0 / n);
            sector.closeSubpath();
            p.setBrush(dark ? QColor(10, 132, 255, 70) : QColor(0, 122, 255, 45));
            p.drawPath(sector);
        }
        const qreal a = qDegreesToRadians(start);
        p.setPen(QPen(line, 1));
        p.drawLine(centre + QPointF(inner * std::cos(a), inner * std::sin(a)),
                   centre + QPointF(outer * std::cos(a), outer * std::sin(a)));
        p.setPen(Qt::NoPen);
    }
    for (int i = 0; i < n; ++i) {
        const qreal a = qDegreesToRadians(-90 + i * 360.0 / n);
        const qreal mid = (outer + inner) / 2;
        WheelMonitorSectorView::Options o;
        o.metric = metrics[i];
        o.style = WheelMonitorSectorView::Style::overlay;
        o.isHighlighted = i == highlighted;
        o.labelMaxWidth = 56;
        o.darkScheme = dark;
        o.fontFamily = QStringLiteral("DejaVu Sans");
        WheelMonitorSectorView::paint(p, centre + QPointF(mid * std::cos(a), mid * std::sin(a)), o, sampler);
    }
    p.setPen(dark ? QColor(255, 255, 255, 200) : QColor(0, 0, 0, 200));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    p.setFont(font);
    p.drawText(QRectF(centre.x() - 170, centre.y() + outer + 8, 340, 20), Qt::AlignCenter, caption);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s WHEEL.png SECTORS.png\n", argv[0]);
        return 2;
    }

    // The shared service, held like the overlay holds it while a monitor preset shows.
    SystemMonitorService &service = SystemMonitorService::shared();
    service.acquire();
    QThread::msleep(1000);
    QObject::connect(&service, &SystemMonitorService::tickChanged, &app, &QCoreApplication::quit);
    app.exec(); // until the timer's first sample
    const SystemMonitorSampler machine = service.sampler();

    {
        WheelCanvasView canvas;
        canvas.sectorCount = 10;
        for (const MonitorMetric &metric : MonitorMetric::allCases())
            canvas.slotContents << WheelSlotContent::action(metric.builtInAction());
        canvas.identity.appName = QStringLiteral("Kestavon");
        canvas.identity.presetName = QStringLiteral("监视器");
        canvas.isPresented = true;
        canvas.usesOverlayGeometry = true;
        QImage wheel(int(2 * canvas.canvasSize), int(canvas.canvasSize), QImage::Format_ARGB32_Premultiplied);
        wheel.fill(QColor(92, 104, 120));
        QPainter p(&wheel);
        p.setRenderHint(QPainter::Antialiasing);
        for (const bool dark : {true, false}) {
            canvas.darkScheme = dark;
            canvas.appearanceMode = dark ? QStringLiteral("dark") : QStringLiteral("light");
            canvas.highlightedIndex = dark ? std::optional<int>(0) : std::optional<int>(4);
            WheelCanvasView::clearCaches();
            p.save();
            p.translate(dark ? 0 : canvas.canvasSize, 0);
            canvas.paint(p);
            p.restore();
        }
        p.end();
        if (!wheel.save(QString::fromLocal8Bit(argv[1]))) {
            std::fprintf(stderr, "cannot write %s\n", argv[1]);
            return 1;
        }
        std::printf("wrote %s\n", argv[1]);
    }
    service.release();

    // A charging laptop in use, for the metrics this machine does not have.
    SystemMonitorSampler laptop;
    laptop.cpuUsage = 0.37;
    laptop.memoryUsage = 0.62;
    laptop.cpuTemperature = 58.4;
    laptop.thermalState = SystemMonitorSampler::thermalFair;
    laptop.downloadSpeed = 3.4 * 1048576;
    laptop.uploadSpeed = 220 * 1024;
    laptop.diskReadSpeed = 12 * 1024;
    laptop.diskWriteSpeed = 1.8 * 1048576;
    laptop.diskSpaceUsage = 0.71;
    laptop.swapUsage = 0.08;
    laptop.batteryLevel = 0.73;
    laptop.batteryIsCharging = true;
    laptop.batteryChargingPowerWatts = 23.45;
    laptop.systemPowerWatts = 9.6;

    const qreal side = 360;
    QImage image(int(2 * side), int(2 * side), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(120, 128, 140));
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        drawWheel(p, QPointF(side / 2, side / 2 - 10), machine, true, 0, QStringLiteral("this machine, dark"));
        drawWheel(p, QPointF(side * 1.5, side / 2 - 10), machine, false, -1, QStringLiteral("this machine, light"));
        drawWheel(p, QPointF(side / 2, side * 1.5 - 10), laptop, true, 8, QStringLiteral("charging laptop, dark"));
        drawWheel(p, QPointF(side * 1.5, side * 1.5 - 10), laptop, false, 4, QStringLiteral("charging laptop, light"));
    }
    if (!image.save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("wrote %s\n", argv[2]);
    return 0;
}
