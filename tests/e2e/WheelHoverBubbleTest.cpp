// Without a compositor the wheel's window is cut to the wheel's shape and paints a copy of
// the screen under its glass. Resting on a sector whose label is cut shows the label in a
// bubble beside the wheel; around that bubble and its soft shadow the screen must show as
// it was before the wheel opened, and where a shadow (the bubble's, the glass's) lies over
// the screen it shades what is there, a row of text too, and never replaces it: at scale
// 1, 1.5 and 2, light and dark (openbox alone, no compositor).
#include "WheelDesktop.h"

#include "support/ShadeChecks.h"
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
    // The top sector: its bubble lies above the wheel, just below whatever row of text
    // is there.
    static constexpr int longLabelSector = 0;

    static QList<ActionItem> actions()
    {
        QList<ActionItem> list;
        list << shortcut(QStringLiteral("一个很长很长很长很长很长很长的动作名称"), QStringLiteral("cmd+c"));
        for (const char *label : {"复制", "粘贴", "撤销", "保存", "全选", "重做", "剪切"})
            list << shortcut(QString::fromUtf8(label), QStringLiteral("cmd+c"));
        return list;
    }

    // A picture full of fine detail over the whole screen, strips of fine noise and rows of
    // dark text on white in turn: any blur, shift or patch of plain colour shows on it.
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
        {
            QPainter p(&picture);
            QFont font = p.font();
            font.setPixelSize(13);
            p.setFont(font);
            p.setPen(QColor(30, 30, 30));
            const QString hint = QStringLiteral("操作提示   拖动排序   拖出移除   右键新建分组   ");
            for (int y = 0; y < picture.height(); y += 36) {
                const QRect strip(0, y, picture.width(), 20);
                p.fillRect(strip, Qt::white);
                p.drawText(strip, Qt::AlignLeft | Qt::AlignVCenter, hint.repeated(12));
            }
        }
        const QString path = home.path() + "/detail.png";
        if (!picture.save(path))
            return {};
        return startWindow(QStringLiteral("display"),
                           {"-title", "kv detail", "-borderwidth", "0", "-geometry", "+0+0", path}, "^kv detail$");
    }

    // The text and the place of the long label's bubble on the opened wheel.
    static std::optional<std::pair<QString, QPointF>> longLabelTip(const QList<ActionItem> &items)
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
        return canvas.hoverTooltip();
    }

    // Where the bubble of the long label and its shadow paint anything, grown by margin, in
    // the device pixels of the wheel's window at scale: true for each such pixel.
    static std::vector<bool> bubbleFootprint(const QList<ActionItem> &items, double scale, QSize windowPixels,
                                             int margin)
    {
        const auto tip = longLabelTip(items);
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

    // The bubble of the long label itself, its outline and margin included, in the device
    // pixels of the wheel's window at scale.
    static QRectF bubbleBody(const QList<ActionItem> &items, double scale, int margin)
    {
        const auto tip = longLabelTip(items);
        if (!tip)
            return {};
        QRectF box(QPointF(), WheelLabelHoverTooltip{tip->first, WheelMetrics::hoverTooltipMaxWidth}.size());
        box.moveCenter(tip->second + QPointF(WheelMetrics::windowMargin, WheelMetrics::windowMargin));
        const QRectF device(box.topLeft() * scale, box.size() * scale);
        return device.adjusted(-(1 * scale + margin), -(1 * scale + margin), 1 * scale + margin, 1 * scale + margin);
    }
};

} // namespace

TEST_F(WheelHoverBubble, WithoutACompositorTheScreenAroundTheBubbleIsAsBeforeTheWheelOpened)
{
    const QSize screen(1600, 1200);
    ASSERT_TRUE(startDesktop(screen));
    skipManual();
    const QList<ActionItem> items = actions();
    SlotList slotIDs;
    for (const ActionItem &item : items)
        slotIDs << item.id;
    const QString picture = showDetailedPicture(screen - QSize(100, 100)); // inside the screen with its frame
    ASSERT_FALSE(picture.isEmpty()) << "no picture under the wheel";

    const struct
    {
        double scale;
        const char *scheme;
    } cases[] = {{1.0, "light"}, {1.5, "dark"}, {2.0, "light"}};
    for (const auto &c : cases) {
        const double scale = c.scale;
        SCOPED_TRACE(testing::Message() << "scale " << scale << ", " << c.scheme);
        programEnvironment = {{QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale)}};
        setUserSetting(QStringLiteral("kestavon.appearance.mode"), QString::fromLatin1(c.scheme));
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

        // What the bubble and its shadow paint, two pixels wider (the test's fonts may lay
        // the label out a pixel apart); the bubble itself, outline and two pixels included.
        const std::vector<bool> footprint = bubbleFootprint(items, scale, window.size(), 2);
        ASSERT_FALSE(footprint.empty()) << "the long label shows no bubble";
        const QRectF body = bubbleBody(items, scale, 2);
        ASSERT_FALSE(body.isEmpty());
        const QPointF middle(window.width() / 2.0, window.height() / 2.0);
        // The glass ends at the outer radius (its antialiased edge and outline three pixels
        // further at most); its shadows reach no further than 16 pixels beyond.
        const double glass = (WheelMetrics::outerRadius + 3) * scale;
        const double glassShadow = (WheelMetrics::outerRadius + 16 + 2) * scale;
        // Under a shadow or a glow a pixel keeps what it shows, darkened or tinted by at
        // most this opacity.
        constexpr double shading = 0.3;
        int changed = 0, replaced = 0;
        QRect changedWhere, replacedWhere;
        for (int y = 0; y < window.height(); ++y) {
            for (int x = 0; x < window.width(); ++x) {
                const QPoint at = window.topLeft() + QPoint(x, y);
                const double r = std::hypot(x + 0.5 - middle.x(), y + 0.5 - middle.y());
                if (!before.rect().contains(at) || r < glass || body.contains(QPointF(x + 0.5, y + 0.5)))
                    continue;
                const QRgb was = before.pixel(at), now = shown.pixel(at);
                if (r < glassShadow || footprint[size_t(y) * size_t(window.width()) + size_t(x)]) {
                    // Under a shadow: the screen shaded, never something else.
                    if (!kvtest::shadedFrom(was, now, shading)) {
                        ++replaced;
                        replacedWhere |= QRect(at, QSize(1, 1));
                    }
                } else if (now != was) {
                    ++changed;
                    changedWhere |= QRect(at, QSize(1, 1));
                }
            }
        }
        const auto where = [&](const QRect &r) {
            return testing::Message() << "within x " << r.left() << ".." << r.right() << " y " << r.top() << ".."
                                      << r.bottom() << " (window " << window.x() << "," << window.y() << " "
                                      << window.width() << "x" << window.height() << ")";
        };
        EXPECT_EQ(changed, 0) << "pixels around the bubble changed, " << where(changedWhere);
        EXPECT_EQ(replaced, 0) << "pixels under a shadow show something else than the screen shaded, "
                               << where(replacedWhere);
        if (changed || replaced)
            keepScreenshot(QStringLiteral("around the bubble"));

        // Back into the dead zone and let go: nothing runs.
        dragBy(centre - cursor, 6);
        release();
        EXPECT_TRUE(waitUntil([&] { return visibleOverlay().isEmpty(); }));
        ASSERT_TRUE(stopProgram());
    }
}
