#include <QAction>
#include <QMenu>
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
