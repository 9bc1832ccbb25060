// Quick-open sectors show the icon of what they open, looked up before painting (once per
// target) and handed to the canvas; without one they show the action's symbol.
#include "WheelTestSupport.h"

#include "wheel/QuickOpenIconCache.h"
#include "wheel/WheelCanvasView.h"
#include "wheel/WheelMetrics.h"
#include "wheel/WheelOverlayController.h"
#include "wheel/WheelOverlayView.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <gtest/gtest.h>

using namespace wheeltest;

namespace {

ActionItem opener(const QString &label, QuickOpenTarget target, const QString &value)
{
    ActionItem a = action(label, ActionType::openApp);
    a.icon = QStringLiteral("app.fill");
    a.openTarget = target;
    if (target == QuickOpenTarget::app)
        a.bundleIdentifier = value;
    else
        a.content = value;
    return a;
}

QIcon solid(QColor colour)
{
    QPixmap pixmap(64, 64);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// A desktop whose icons are solid squares, one colour per target, and that counts lookups.
struct FakeDesktopIcons
{
    QHash<QString, QColor> colours{{"app:xterm", Qt::red},
                                   {"folder:/home/user/文档", Qt::green},
                                   {"file:/home/user/报告.pdf", Qt::blue}};
    QStringList asked;
    QuickOpenIconCache::Lookup lookup()
    {
        return [this](const ActionItem &a) {
            const QString key = QuickOpenIconCache::targetKey(a);
            asked << key;
            return colours.contains(key) ? solid(colours.value(key)) : QIcon();
        };
    }
};

// Pixels of one colour (as a solid icon paints it; edges blend) in a box around a point.
int pixelsOf(const QImage &image, QPointF around, QColor colour, double dpr)
{
    int n = 0;
    const QRect box = QRectF(around.x() - 40, around.y() - 40, 80, 80).toRect();
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = image.pixelColor((QPointF(x, y) * dpr).toPoint());
            n += std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40
                 && std::abs(c.blue() - colour.blue()) < 40 && c.alpha() > 230;
        }
    return n;
}

} // namespace

TEST(QuickOpenIconCache, EachTargetIsLookedUpOnceAndOnlyRealIconsAreGiven)
{
    FakeDesktopIcons desktop;
    QuickOpenIconCache cache(desktop.lookup());
    const ActionItem app = opener("终端", QuickOpenTarget::app, "xterm");
    const ActionItem sameApp = opener("另一个终端", QuickOpenTarget::app, " xterm ");
    const ActionItem folder = opener("文档", QuickOpenTarget::folder, "/home/user/文档");
    const ActionItem file = opener("报告", QuickOpenTarget::file, "/home/user/报告.pdf");
    const ActionItem noIcon = opener("无图标", QuickOpenTarget::app, "no-such-app");
    const ActionItem noTarget = opener("未选择", QuickOpenTarget::app, "  ");
    const ActionItem shortcut = action("复制");
    QList<WheelSlotContent> contents;
    for (const ActionItem &a : {app, sameApp, folder, file, noIcon, noTarget, shortcut})
        contents << WheelSlotContent::action(a);
    contents << WheelSlotContent();

    const QHash<QUuid, QIcon> icons = cache.iconsFor(contents);
    EXPECT_EQ(QSet<QUuid>(icons.keyBegin(), icons.keyEnd()), (QSet<QUuid>{app.id, sameApp.id, folder.id, file.id}));
    EXPECT_EQ(icons.value(folder.id).pixmap(8, 8).toImage().pixelColor(4, 4), QColor(Qt::green));
    // One lookup per target: the two terminal actions share one; an action without a
    // target and other kinds are never asked about.
    EXPECT_EQ(desktop.asked.size(), 4);
    cache.iconsFor(contents);
    EXPECT_EQ(desktop.asked.size(), 4);
    cache.clear();
    cache.iconsFor(contents);
    EXPECT_EQ(desktop.asked.size(), 8);
}

TEST(QuickOpenIconCache, AConfigurationGivesTheIconsOfItsRingAndItsFolders)
{
    FakeDesktopIcons desktop;
    QuickOpenIconCache cache(desktop.lookup());
    Builder b;
    const ActionItem app = opener("终端", QuickOpenTarget::app, "xterm");
    const ActionItem inFolder = opener("文档", QuickOpenTarget::folder, "/home/user/文档");
    b.addAction(app);
    b.addFolder("文件夹", {inFolder, action("复制")});
    AppConfiguration c = b.build();
    c.actions.append(opener("不在轮盘上", QuickOpenTarget::file, "/home/user/报告.pdf"));
    const QHash<QUuid, QIcon> icons = cache.iconsFor(c);
    EXPECT_EQ(QSet<QUuid>(icons.keyBegin(), icons.keyEnd()), (QSet<QUuid>{app.id, inFolder.id}));
    EXPECT_EQ(desktop.asked.size(), 2); // what the wheel cannot show is not looked up
}

TEST(WheelCanvasView, AQuickOpenSectorShowsItsTargetIconElseItsSymbol)
{
    const ActionItem app = opener("终端", QuickOpenTarget::app, "xterm");
    const ActionItem folder = opener("文档", QuickOpenTarget::folder, "/home/user/文档");
    const ActionItem file = opener("报告", QuickOpenTarget::file, "/home/user/报告.pdf");
    const ActionItem missing = opener("无图标", QuickOpenTarget::app, "no-such-app");
    WheelCanvasView canvas;
    canvas.sectorCount = 4;
    canvas.slotContents = {WheelSlotContent::action(app), WheelSlotContent::action(folder),
                           WheelSlotContent::action(file), WheelSlotContent::action(missing)};
    canvas.canvasSize = WheelMetrics::canvasSide;
    canvas.outerRadius = WheelMetrics::outerRadius;
    canvas.isPresented = true;
    FakeDesktopIcons desktop;
    QuickOpenIconCache cache(desktop.lookup());
    canvas.quickOpenIcons = cache.iconsFor(canvas.slotContents);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};

    for (const double dpr : {1.0, 2.0}) {
        for (const bool highlighted : {false, true}) {
            SCOPED_TRACE("ratio " + std::to_string(dpr) + (highlighted ? ", highlighted" : ""));
            WheelCanvasView c = canvas;
            if (highlighted)
                c.highlightedIndex = 1;
            QImage image(QSize(400, 400) * dpr, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(dpr);
            image.fill(Qt::transparent);
            {
                QPainter p(&image);
                c.paint(p);
            }
            const double side = WheelMetrics::overlayLabelIconSize;
            for (int i = 0; i < 3; ++i) {
                // The target's icon fills the icon square of its own sector (grown a little
                // when lit), and no other sector.
                const double scale = highlighted && i == 1 ? 1.045 * 1.045 : 1.0;
                const int n = pixelsOf(image, c.labelCenter(i), colours[i], dpr);
                EXPECT_NEAR(n, side * side * scale, 3 * side) << "sector " << i;
                for (int j = 0; j < 4; ++j)
                    if (j != i) {
                        EXPECT_EQ(pixelsOf(image, c.labelCenter(j), colours[i], dpr), 0) << i << " in " << j;
                    }
            }
        }
    }
    // Without a given icon the sector draws the action's symbol, as before: the same
    // pixels as a wheel that was given no icons at all.
    WheelCanvasView bare = canvas;
    bare.quickOpenIcons.clear();
    QImage withIcons(400, 400, QImage::Format_ARGB32_Premultiplied), without = withIcons;
    withIcons.fill(Qt::transparent);
    without.fill(Qt::transparent);
    {
        QPainter p(&withIcons);
        canvas.paint(p);
        QPainter q(&without);
        bare.paint(q);
    }
    const QRect fourth = QRectF(canvas.labelCenter(3) - QPointF(30, 30), QSizeF(60, 60)).toRect();
    EXPECT_EQ(withIcons.copy(fourth), without.copy(fourth));
    const QRect first = QRectF(canvas.labelCenter(0) - QPointF(30, 30), QSizeF(60, 60)).toRect();
    EXPECT_NE(withIcons.copy(first), without.copy(first));
}

// The overlay looks the icons up when the wheel opens, once per target across openings,
// and never on a step of the pointer.
TEST(WheelOverlayController, LooksUpQuickOpenIconsWhenTheWheelOpensNotOnPointerSteps)
{
    FakeDesktopIcons desktop;
    WheelOverlayController::Environment env;
    env.quickOpenIcon = desktop.lookup();
    WheelOverlayController controller(env);
    Builder b;
    const ActionItem app = opener("终端", QuickOpenTarget::app, "xterm");
    const ActionItem folder = opener("文档", QuickOpenTarget::folder, "/home/user/文档");
    b.addAction(app);
    b.addAction(action("复制"));
    b.addFolder("文件夹", {folder});
    b.addAction(action("粘贴"));
    const AppConfiguration configuration = b.build();
    const QPointF point = QGuiApplication::primaryScreen()->availableGeometry().center();

    controller.present(configuration, "全局", "默认", std::nullopt, point);
    ASSERT_TRUE(controller.hostingView());
    const QHash<QUuid, QIcon> given = controller.hostingView()->canvas().quickOpenIcons;
    EXPECT_EQ(QSet<QUuid>(given.keyBegin(), given.keyEnd()), (QSet<QUuid>{app.id, folder.id}));
    EXPECT_EQ(desktop.asked.size(), 2);
    const QPointF centre = QRectF(controller.panelFrame()).center();
    for (int step = 0; step < 36; ++step) // round the ring, into the folder and out
        controller.updatePointer(polar(centre, step % 2 ? 100 : 170, step * 10));
    EXPECT_EQ(desktop.asked.size(), 2);
    controller.hideImmediately();
    controller.present(configuration, "全局", "默认", std::nullopt, point);
    EXPECT_EQ(desktop.asked.size(), 2);
    EXPECT_EQ(controller.hostingView()->canvas().quickOpenIcons.size(), 2);

    // Prepared at start-up, the first opening asks nothing at all.
    FakeDesktopIcons fresh;
    env.quickOpenIcon = fresh.lookup();
    WheelOverlayController prepared(env);
    prepared.prewarm(&configuration);
    EXPECT_TRUE(fresh.asked.contains("app:xterm") && fresh.asked.contains("folder:/home/user/文档"));
    const qsizetype asked = fresh.asked.size();
    prepared.present(configuration, "全局", "默认", std::nullopt, point);
    EXPECT_EQ(fresh.asked.size(), asked);
    EXPECT_EQ(prepared.hostingView()->canvas().quickOpenIcons.size(), 2);
    prepared.hideImmediately();

    // The application is removed (its icon is gone from the desktop): the refresh asks
    // again at once, and the next opening shows the symbol in its place, asking nothing.
    fresh.colours.remove("app:xterm");
    fresh.asked.clear();
    prepared.refreshQuickOpenIcons(configuration);
    EXPECT_EQ(fresh.asked.size(), 2);
    prepared.present(configuration, "全局", "默认", std::nullopt, point);
    EXPECT_EQ(fresh.asked.size(), 2);
    const QHash<QUuid, QIcon> now = prepared.hostingView()->canvas().quickOpenIcons;
    EXPECT_EQ(QSet<QUuid>(now.keyBegin(), now.keyEnd()), QSet<QUuid>{folder.id});
}
