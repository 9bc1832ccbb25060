#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>

#include "app/MenuBarController.h"
#include "model/WheelWakeSettings.h"

TEST(MenuBarController, EntriesFollowPermission)
{
    EXPECT_EQ(MenuBarController::entryTitles(QStringLiteral("滚轮键拖动"), true),
              (QStringList{"滚轮键拖动 唤出轮盘", "打开设置…", "-", "退出"}));
    EXPECT_EQ(MenuBarController::entryTitles(QStringLiteral("未设置唤出方式"), false),
              (QStringList{"未设置唤出方式 唤出轮盘", "打开设置…", "打开辅助功能设置…", "-", "退出"}));
}

TEST(MenuBarController, MenuFollowsItsSourcesAndActs)
{
    WheelWakeSettings settings;
    settings.trackpadWakeEnabled = false;
    bool granted = false;
    QStringList acted;
    MenuBarController::Sources s;
    s.wakeSummary = [&] { return settings.summaryText(); };
    s.isAccessibilityGranted = [&] { return granted; };
    s.openSettings = [&] { acted.append("settings"); };
    s.openAccessibilitySettings = [&] { acted.append("accessibility"); };
    s.quit = [&] { acted.append("quit"); };
    MenuBarController controller(s);
    QMenu *menu = controller.menu();
    ASSERT_EQ(menu->actions().size(), 5);
    EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("滚轮键拖动 唤出轮盘"));
    EXPECT_FALSE(menu->actions().at(0)->isEnabled());
    for (QAction *a : menu->actions())
        if (!a->isSeparator() && a->isEnabled())
            a->trigger();
    EXPECT_EQ(acted, (QStringList{"settings", "accessibility", "quit"}));

    // Granting the permission and switching wake off change the menu when it next opens.
    granted = true;
    settings.mouseWakeEnabled = false;
    emit menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 4);
    EXPECT_EQ(menu->actions().at(0)->text(), settings.summaryText() + QStringLiteral(" 唤出轮盘"));
    EXPECT_EQ(menu->actions().at(1)->text(), QStringLiteral("打开设置…"));
}

// The tray menu opens beside its icon, away from the panel's edge, inside the available
// area, and never over the icon (where the pointer that opened it is).
TEST(MenuBarController, MenuOpensBesideTheIconAwayFromThePanel)
{
    const QRect screen(0, 0, 1600, 1000);
    const QSize menu(180, 120);
    struct Row
    {
        const char *name;
        QRect screen;
        QRect available;
        QRect icon;
        QSize menu;
        QPoint expected;
    } rows[] = {
        // Panels that keep no strip of the screen: the nearest edge is the panel's.
        {"top, right end", screen, screen, QRect(1560, 2, 24, 24), menu, QPoint(1420, 26)},
        {"bottom, right end", screen, screen, QRect(1560, 974, 24, 24), menu, QPoint(1420, 854)},
        {"left", screen, screen, QRect(2, 500, 24, 24), menu, QPoint(26, 500)},
        {"right", screen, screen, QRect(1574, 500, 24, 24), menu, QPoint(1394, 500)},
        {"left, near the bottom", screen, screen, QRect(0, 960, 24, 24), menu, QPoint(24, 880)},
        // In a corner a top or bottom panel is the likelier.
        {"bottom right corner", screen, screen, QRect(1576, 976, 24, 24), menu, QPoint(1420, 856)},
        {"top left corner", screen, screen, QRect(0, 0, 24, 24), menu, QPoint(0, 24)},
        // A panel that keeps its strip: the menu opens inside the area, off the strip.
        {"bottom, strut", screen, QRect(0, 0, 1600, 972), QRect(100, 974, 24, 24), menu, QPoint(100, 852)},
        {"top, strut, second screen", QRect(1600, 200, 1280, 1024), QRect(1600, 228, 1280, 996),
         QRect(1610, 202, 24, 24), menu, QPoint(1610, 228)},
        {"right, strut, screen left of the origin", QRect(-1280, -100, 1280, 1024),
         QRect(-1280, -100, 1250, 1024), QRect(-26, 400, 24, 24), menu, QPoint(-210, 400)},
        // No room away from the panel nor toward it: the sides across.
        {"no room below or above", QRect(0, 0, 400, 200), QRect(0, 0, 400, 200), QRect(300, 60, 24, 24), menu,
         QPoint(120, 60)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QPoint at = MenuBarController::menuPosition(row.icon, row.menu, row.screen, row.available);
        EXPECT_EQ(at, row.expected);
        const QRect placed(at, row.menu);
        EXPECT_TRUE(row.available.contains(placed));
        EXPECT_FALSE(placed.intersects(row.icon));
    }
}

// A left or right click on the icon while its menu is open closes the menu (a click that
// came before the menu held the pointer reaches the icon); the menu Qt has just opened for
// a right click, before it reports the click, stays open.
TEST(MenuBarController, AClickOnTheIconWhileItsMenuIsOpenClosesIt)
{
    MenuBarController controller({});
    controller.install();
    QSystemTrayIcon *icon = controller.trayIcon();
    ASSERT_NE(icon, nullptr);
    QMenu *menu = controller.menu();
    const auto rightClick = [&] {
        menu->popup(QPoint(100, 100));
        emit icon->activated(QSystemTrayIcon::Context);
    };
    for (const auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::Context}) {
        rightClick();
        EXPECT_TRUE(menu->isVisible());
        if (reason == QSystemTrayIcon::Context)
            menu->popup(QPoint(100, 100)); // Qt's own part of a right click
        emit icon->activated(reason);
        EXPECT_FALSE(menu->isVisible()) << reason;
    }
    // The second press of a double-click closes what the first opened, whether it comes as
    // a click and a double-click or as the double-click alone; a double-click on the icon
    // of a closed menu opens nothing.
    for (const bool withClick : {true, false}) {
        rightClick();
        if (withClick)
            emit icon->activated(QSystemTrayIcon::Trigger);
        emit icon->activated(QSystemTrayIcon::DoubleClick);
        EXPECT_FALSE(menu->isVisible()) << withClick;
    }
    emit icon->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_FALSE(menu->isVisible());
}
