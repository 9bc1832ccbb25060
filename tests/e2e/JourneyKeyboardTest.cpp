// User journey without the mouse's help, as a screen reader or keyboard user meets the
// settings window: every menu, while open, is in the program's accessibility tree with its
// entries (the preset chip's, "编辑预设" with its "复制到其他应用配置" submenu, a library
// row's); Tab walks the window in reading order; every shown control has a name.
#include "JourneyDesktop.h"

#include "model/AppProfileBinding.h"
#include "model/JsonFields.h"

#include <QFile>
#include <QSet>
#include <QUuid>

namespace {

class JourneyKeyboard : public JourneyDesktop
{
protected:
    // The program on a data folder with one application profile beside the global one,
    // so that "复制到其他应用配置" has somewhere to copy to.
    bool startWithAProfile()
    {
        return startJourney([](const QString &dir) {
            AppProfileBinding binding{QUuid::createUuid(), QStringLiteral("xterm"), QStringLiteral("XTerm"), true};
            QFile file(dir + QStringLiteral("/app-profiles.json"));
            if (file.open(QIODevice::WriteOnly))
                file.write(JsonFields::encode(AppProfileBinding::listToJson({binding})));
        });
    }

    // A shown menu entry whose name starts with text.
    std::optional<AccessibleControl> menuEntry(const QString &text)
    {
        return controls().find([&](const AccessibleControl &c) {
            return c.role == QStringLiteral("menu item") && c.name.startsWith(text);
        });
    }
    bool menuEntryShows(const QString &text, int timeoutMs = 10000)
    {
        return waitUntil([&] { return menuEntry(text).has_value(); }, timeoutMs);
    }
    bool menuEntryGoes(const QString &text)
    {
        return waitUntil([&] { return !menuEntry(text).has_value(); }, 10000);
    }

    // The control that has the keyboard focus, as a screen reader finds it. A list's
    // current entry says it is focused whether or not the list is: the list itself speaks
    // for it.
    std::optional<AccessibleControl> focused()
    {
        return controls().find([](const AccessibleControl &c) {
            return c.focused && c.role != QStringLiteral("list item");
        });
    }
};

} // namespace

TEST_F(JourneyKeyboard, OpenMenusAreInTheAccessibilityTreeWithTheirEntries)
{
    ASSERT_TRUE(startWithAProfile());

    // The chip's menu: the presets by name.
    ASSERT_TRUE(clickControl(QStringLiteral("切换轮盘预设")));
    EXPECT_TRUE(menuEntryShows(QStringLiteral("默认"))) << "the preset menu is not in the tree";
    key({"Escape"});
    ASSERT_TRUE(menuEntryGoes(QStringLiteral("默认")));

    // "编辑预设", and its submenu once the pointer rests on "复制到其他应用配置".
    ASSERT_TRUE(clickControl(QStringLiteral("编辑预设")));
    ASSERT_TRUE(menuEntryShows(QStringLiteral("新建预设"))) << "the 编辑预设 menu is not in the tree";
    const auto copy = menuEntry(QStringLiteral("复制到其他应用配置"));
    ASSERT_TRUE(copy);
    moveTo(copy->rect.center());
    EXPECT_TRUE(menuEntryShows(QStringLiteral("XTerm"))) << "the submenu is not in the tree";
    key({"Escape"});
    key({"Escape"});
    ASSERT_TRUE(menuEntryGoes(QStringLiteral("新建预设")));

    // A library row's menu, by a right click and by Shift+F10 on the focused list.
    const auto row = libraryRow(QStringLiteral("复制"));
    ASSERT_TRUE(row);
    clickAt(row->rect.center(), 3);
    EXPECT_TRUE(menuEntryShows(QStringLiteral("删除"))) << "the row's menu is not in the tree";
    EXPECT_TRUE(menuEntry(QStringLiteral("编辑")));
    key({"Escape"});
    ASSERT_TRUE(menuEntryGoes(QStringLiteral("删除")));
    clickAt(row->rect.topLeft() + QPoint(40, row->rect.height() / 2));
    key({"shift+F10"});
    EXPECT_TRUE(menuEntryShows(QStringLiteral("删除"))) << "Shift+F10 opened no menu";
    key({"Escape"});
    EXPECT_TRUE(menuEntryGoes(QStringLiteral("删除")));
}

TEST_F(JourneyKeyboard, TabWalksTheWindowInReadingOrderAndEveryControlHasAName)
{
    ASSERT_TRUE(startWithAProfile());
    // The window opens with the focus on its first control; Tab up to "设置".
    const QString settings = waitForWindow(QStringLiteral("^Kestavon$"));
    xdo({"windowactivate", "--sync", settings});
    std::optional<AccessibleControl> at;
    waitUntil([&] { return (at = focused()).has_value(); }, 10000);
    // Each Tab waits for the focus to move on (a late read would press Tab past 设置).
    for (int i = 0; i < 40 && !(at && at->name == QStringLiteral("设置")); ++i) {
        const QString before = at ? at->path : QString();
        key({"Tab"});
        waitUntil([&] {
            at = focused();
            return at && at->path != before;
        }, 10000);
    }
    ASSERT_TRUE(at && at->name == QStringLiteral("设置")) << "Tab never reached 设置";

    const QStringList expected = {
        QStringLiteral("添加应用"), QStringLiteral("应用配置列表"), QStringLiteral("当前应用动作只保存在此应用配置中。"), QStringLiteral("+ 新增动作"), QStringLiteral("快捷键"),
        QStringLiteral("快捷输入"), QStringLiteral("快捷打开"), QStringLiteral("Shell 脚本"), QStringLiteral("便签"),
        QStringLiteral("快捷指令"), QStringLiteral("监视器"), QStringLiteral("动作列表"), QStringLiteral("启用轮盘"),
        QStringLiteral("切换轮盘预设"), QStringLiteral("编辑预设"), QStringLiteral("轮盘编辑器"),
        QStringLiteral("导出预设"), QStringLiteral("导入预设"), QStringLiteral("站内信"), QStringLiteral("设置")};
    QStringList seen;
    for (int i = 0; i < expected.size(); ++i) {
        key({"Tab"});
        const QString before = seen.isEmpty() ? QStringLiteral("设置") : seen.last();
        waitUntil([&] {
            at = focused();
            return at && at->name != before;
        }, 10000);
        seen << (at ? at->name : QStringLiteral("(nothing)"));
    }
    EXPECT_EQ(seen.join(QStringLiteral(" | ")).toStdString(), expected.join(QStringLiteral(" | ")).toStdString());

    // No control of the window is nameless.
    static const QSet<QString> controlRoles = {
        QStringLiteral("push button"), QStringLiteral("check box"), QStringLiteral("toggle button"),
        QStringLiteral("list"), QStringLiteral("list item"), QStringLiteral("menu item"), QStringLiteral("text"),
        QStringLiteral("combo box"), QStringLiteral("scroll pane"), QStringLiteral("slider"),
        QStringLiteral("radio button"), QStringLiteral("page tab"), QStringLiteral("spin button")};
    int checked = 0;
    for (const AccessibleControl &c : controls().shownControls(QStringLiteral("kestavon"))) {
        if (c.window != QStringLiteral("Kestavon") || !(controlRoles.contains(c.role) || c.focusable))
            continue;
        ++checked;
        EXPECT_FALSE(c.name.trimmed().isEmpty())
            << "a " << c.role.toStdString() << " at (" << c.rect.x() << ", " << c.rect.y() << ") has no name";
    }
    EXPECT_GE(checked, expected.size());
}
