// The tray icon's menu in the real program, with the tray host's panel on each edge of the
// screen: a double-click (or a left, then a right click) on the icon never chooses an
// entry, the menu never opens over the pointer that opened it, and a click on the icon
// while its menu is open closes it. One desktop and one run of the program for every edge:
// the tray host is started again on the next edge and the icon docks in it.
#include "WheelDesktop.h"

#include <QImage>
#include <QRect>
#include <QSet>
#include <QStringList>

#include <utility>

namespace {

class TrayMenu : public WheelDesktop
{
protected:
    // The program's shown windows (the settings window, the icon, an open menu).
    QStringList programWindows()
    {
        return xdoOutput({"search", "--onlyvisible", "--classname", "^kestavon$"}).split('\n', Qt::SkipEmptyParts);
    }

    // The program's shown window that is not one of before and not the icon's tooltip (the
    // pointer rests on the icon): its open menu (empty when none).
    QString menuBeyond(const QStringList &before)
    {
        for (const QString &id : programWindows()) {
            QString type;
            if (!before.contains(id) && run("xprop", {"-id", id, "_NET_WM_WINDOW_TYPE"}, &type) == 0
                && !type.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_TOOLTIP")))
                return id;
        }
        return {};
    }

    // The icon once it has docked in the panel, the panel has taken its size around it (the
    // same place in two looks in a row) and the program has drawn it (it has seen it docked).
    std::optional<QRect> dockedIcon()
    {
        std::optional<QRect> icon, previous;
        const bool docked = waitUntil([&] {
            previous = icon;
            icon = trayIcon();
            const QString panel = trayHostWindow();
            if (!icon || previous != icon || panel.isEmpty() || !windowGeometry(panel).contains(*icon))
                return false;
            const QImage shot = screenshot();
            QSet<QRgb> colours;
            for (int y = icon->top(); y <= icon->bottom(); ++y)
                for (int x = icon->left(); x <= icon->right(); ++x)
                    colours.insert(shot.pixel(x, y));
            return colours.size() > 2;
        });
        return docked ? icon : std::nullopt;
    }
};

} // namespace

TEST_F(TrayMenu, NoEntryOpensUnderThePointerOnAnyPanelEdge)
{
    const QRect screen(0, 0, 1600, 1000);
    ASSERT_TRUE(startDesktop(screen.size()));
    skipManual();
    ASSERT_TRUE(startProgram());
    // The settings window is up and in front: it came first, the tray host comes next.
    ASSERT_FALSE(waitForWindow(QStringLiteral("^Kestavon$")).isEmpty());

    struct Row
    {
        const char *edge;
        bool strut; // the panel keeps its strip of the screen
    } rows[] = {{"top", false}, {"bottom", false}, {"left", false}, {"right", false}, {"bottom", true}};
    bool first = true;
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.edge) + (row.strut ? ", keeping its strip" : ""));
        if (!std::exchange(first, false)) {
            ASSERT_TRUE(stopTrayHost());
        }
        ASSERT_TRUE(startTrayHost(QString::fromLatin1(row.edge), row.strut));
        const std::optional<QRect> icon = dockedIcon();
        ASSERT_TRUE(icon) << "the icon did not dock in the panel";
        const QStringList before = programWindows();
        const auto menuShows = [&](QString *menu) {
            return waitUntil([&] { return !(*menu = menuBeyond(before)).isEmpty() || programPid() == 0; })
                   && !menu->isEmpty();
        };
        const auto menuCloses = [&] { return waitUntil([&] { return menuBeyond(before).isEmpty(); }); };
        // The clicks of one gesture (xdotool's words) on the icon; where they were. The
        // gestures click two spots in turns, 12 pixels apart: two in a row never make one
        // double-click, which only the gestures that are one do.
        const QPoint spots[] = {icon->center() - QPoint(6, 0), icon->center() + QPoint(6, 0)};
        int turn = 0;
        const auto gesture = [&](const QStringList &clicks) {
            const QPoint at = spots[turn++ % 2];
            EXPECT_TRUE(xdo(QStringList{"mousemove", QString::number(at.x()), QString::number(at.y())} + clicks));
            return at;
        };

        // Two clicks as one gesture: the second closes what the first opened.
        for (const QStringList &twice : {QStringList{"click", "--repeat", "2", "--delay", "120", "1"},
                                         QStringList{"click", "1", "click", "3"}}) {
            SCOPED_TRACE(twice.join(' ').toStdString());
            gesture(twice);
            EXPECT_TRUE(menuCloses()) << "the second click left the menu open";
            // The program runs on: either button opens the menu beside the icon, inside the
            // screen and clear of the pointer; a click on the icon closes it.
            for (const char *button : {"1", "3"}) {
                SCOPED_TRACE(std::string("button ") + button);
                const QPoint at = gesture({"click", button});
                QString menu;
                ASSERT_TRUE(menuShows(&menu)) << (programPid() == 0 ? "the program has ended" : "no menu");
                const QRect frame = windowGeometry(menu);
                EXPECT_FALSE(frame.contains(at)) << "the menu opened under the pointer";
                EXPECT_FALSE(frame.intersects(*icon)) << "the menu covers the icon";
                EXPECT_TRUE(screen.contains(frame));
                if (row.strut) {
                    EXPECT_FALSE(frame.intersects(windowGeometry(trayHostWindow()))) << "the menu covers the panel";
                }
                gesture({"click", button});
                EXPECT_TRUE(menuCloses()) << "a click on the icon left the menu open";
            }
        }
        EXPECT_NE(programPid(), 0);
    }
}
