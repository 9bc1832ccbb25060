// Without a compositor the wheel's window is cut to the wheel's shape and paints a copy of
// the screen under its glass. Resting on a sector whose label is cut shows the label in a
// bubble beside the wheel; around that bubble and its soft shadow the screen must show as
// it was before the wheel opened, at scale 1 and 1.5 (openbox alone, no compositor).
#include "WheelDesktop.h"

#include "wheel/WheelCanvasView.h"
#include "wheel/WheelLabelHoverTooltip.h"
#include "wheel/WheelMetrics.h"

#include <QDir>
#include <QPainter>

#include <cmath>
#include <vector>

namespace {

class WheelHoverBubble : public WheelDesktop
{
protected:
    static constexpr int longLabelSector = 7;

    static QList<ActionItem> actions()
    {
        QList<ActionItem> list;
        for (const char *label : {"复制", "粘贴", "撤销", "保存", "全选", "重做", "剪切"})
            list << shortcut(QString::fromUtf8(label), QStringLiteral("cmd+c"));
        list << shortcut(QStringLiteral("一个很长很长很长很长很长很长的动作名称"), QStringLiteral("cmd+c"));
        return list;
    }

    // A picture full of fine detail over the whole screen: any blur or shift shows on it.
    QString showDetailedPicture(QSize size)
    {
        QImage picture(size, QImage::Format_RGB32);
        quint32 seed = 2024;
        for (int y = 0; y < picture.height(); ++y) {
            QRgb *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                row[x] = qRgb(seed >> 24, (seed >> 16) & 0xff, (seed >> 8) & 0xff);
            }
        }
        const QString path = home.path() + "/detail.png";
        if (!picture.save(path))
            return {};
        return startWindow(QStringLiteral("display"),
                           {"-title", "kv detail", "-borderwidth", "0", "-geometry", "+0+0", path}, "^kv detail$");
    }

    // Where the bubble of the long label and its shadow paint anything, grown by margin, in
    // the device pixels of the wheel's window at scale: true for each such pixel.
    static std::vector<bool> bubbleFootprint(const QList<ActionItem> &items, double scale, QSize windowPixels,
                                             int margin)
    {
        WheelCanvasView canvas;
        canvas.appearance = WheelAppearance::overlay;
        canvas.sectorCount = int(items.size());
        for (const ActionItem &item : items)
            canvas.slotContents << WheelSlotContent::action(item);
        canvas.highlightedIndex = longLabelSector;
        canvas.canvasSize = WheelMetrics::canvasSide;
        canvas.outerRadius = WheelMetrics::outerRadius;
        canvas.isPresented = true;
        const auto tip = canvas.hoverTooltip();
        if (!tip)
            return {};
        QImage image(windowPixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            WheelLabelHoverTooltip{tip->first, WheelMetrics::hoverTooltipMaxWidth}.paint(
                p, tip->second + QPointF(WheelMetrics::windowMargin, WheelMetrics::windowMargin), false);
        }
        const int w = image.width(), h = image.height();
        std::vector<bool> inside(size_t(w) * size_t(h), false);
        for (int y = 0; y < h; ++y) {
            const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                if (!qAlpha(row[x]))
                    continue;
                for (int yy = std::max(0, y - margin); yy <= std::min(h - 1, y + margin); ++yy)
                    for (int xx = std::max(0, x - margin); xx <= std::min(w - 1, x + margin); ++xx)
                        inside[size_t(yy) * size_t(w) + size_t(xx)] = true;
            }
        }
        return inside;
    }
};

} // namespace

TEST_F(WheelHoverBubble, WithoutACompositorTheScreenAroundTheBubbleIsAsBeforeTheWheelOpened)
{
    const QSize screen(1200, 900);
    ASSERT_TRUE(startDesktop(screen));
    skipManual();
    const QList<ActionItem> items = actions();
    SlotList slotIDs;
    for (const ActionItem &item : items)
        slotIDs << item.id;
    const QString picture = showDetailedPicture(screen - QSize(100, 100)); // inside the screen with its frame
    ASSERT_FALSE(picture.isEmpty()) << "no picture under the wheel";

    for (const double scale : {1.0, 1.5}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        programEnvironment = {{QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale)}};
        ASSERT_TRUE(startProgram([&](const QString &data) {
            writeConfiguration(data + "/config.json", items, slotIDs);
        }));
        ASSERT_FALSE(waitForWindow(QStringLiteral("^Kestavon$")).isEmpty()) << "no settings window";
        // The picture in front: the wheel opens over it.
        xdo({"windowactivate", "--sync", picture});
        const QPoint centre(screen.width() / 2, screen.height() / 2 + 60);
        moveTo(centre);
        const QImage before = screenshot(home.path() + "/before.png").convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(before.size(), screen);

        // Resting on the long label's sector: its bubble shows beside the wheel.
        pressAt(centre);
        dragBy(polar(90 * scale, 22.5 + 45 * longLabelSector), 8);
        ASSERT_TRUE(waitUntil([&] { return !visibleOverlay().isEmpty(); })) << "the wheel did not open";
        const QRect window = windowGeometry(visibleOverlay());
        // Once the bubble has faded in, two pictures in turn are the same.
        QImage shown;
        ASSERT_TRUE(waitUntil([&] {
            const QImage previous = shown;
            shown = screenshot(home.path() + "/shown.png").convertToFormat(QImage::Format_RGB32);
            return !previous.isNull() && shown.copy(window) == previous.copy(window) && shown.copy(window) != before.copy(window);
        })) << "the wheel never came to rest";

        // Outside the wheel's disc (its glass and shadow) and outside what the bubble and its
        // shadow paint (two pixels wider: the test's fonts may lay the label out a pixel
        // apart), every pixel of the window's area is the screen's as before.
        const std::vector<bool> bubble = bubbleFootprint(items, scale, window.size(), 2);
        ASSERT_FALSE(bubble.empty()) << "the long label shows no bubble";
        const double radius = (WheelMetrics::outerRadius + 16 + 2) * scale;
        const QPointF middle(window.width() / 2.0, window.height() / 2.0);
        int differing = 0;
        QRect where;
        for (int y = 0; y < window.height(); ++y) {
            for (int x = 0; x < window.width(); ++x) {
                const QPoint at = window.topLeft() + QPoint(x, y);
                if (!before.rect().contains(at) || std::hypot(x + 0.5 - middle.x(), y + 0.5 - middle.y()) < radius
                    || bubble[size_t(y) * size_t(window.width()) + size_t(x)])
                    continue;
                if (shown.pixel(at) != before.pixel(at)) {
                    ++differing;
                    where |= QRect(at, QSize(1, 1));
                }
            }
        }
        EXPECT_EQ(differing, 0) << "pixels around the bubble changed, within x " << where.left() << ".."
                                << where.right() << " y " << where.top() << ".." << where.bottom()
                                << " (window " << window.x() << "," << window.y() << " " << window.width() << "x"
                                << window.height() << ")";
        if (differing)
            keepScreenshot(QStringLiteral("around the bubble"));

        // Back into the dead zone and let go: nothing runs.
        dragBy(centre - cursor, 6);
        release();
        EXPECT_TRUE(waitUntil([&] { return visibleOverlay().isEmpty(); }));
        ASSERT_TRUE(stopProgram());
    }
}
