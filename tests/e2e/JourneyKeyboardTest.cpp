// User journey without the mouse's help, as a screen reader or keyboard user meets the
// settings window: every menu, while open, is in the program's accessibility tree with its
// entries and a name (the preset chip's, "编辑预设" with its "复制到其他应用配置" submenu,
// a library row's); Tab walks the window in reading order, one control focused at each
// stop; every shown control has a name; the sheets, the general settings and an alert
// read as written, and a closed window leaves the tree.
#include "JourneyDesktop.h"

#include "model/AppProfileBinding.h"
#include "model/JsonFields.h"

#include <QFile>
#include <QRegularExpression>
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

    // Every shown control that says it has the keyboard focus.
    QList<AccessibleControl> focusedControls()
    {
        QList<AccessibleControl> focused;
        for (const AccessibleControl &c : controls().shownControls(QStringLiteral("kestavon")))
            if (c.focused)
                focused << c;
        return focused;
    }
    // The stop that has the keyboard focus, as a screen reader finds it: a list's current
    // row has the focus along with its list (as in the desktop's own lists), and the list
    // is the stop.
    static std::optional<AccessibleControl> stopOf(const QList<AccessibleControl> &focused)
    {
        for (const AccessibleControl &c : focused)
            if (c.role != QStringLiteral("list item"))
                return c;
        return std::nullopt;
    }
    std::optional<AccessibleControl> focused() { return stopOf(focusedControls()); }
    // What says it has the focus besides the stop (and a list's current row), each as its
    // role and name.
    static QStringList alsoFocused(const QList<AccessibleControl> &focused, const AccessibleControl &stop)
    {
        QStringList others;
        bool rowOfTheList = false;
        for (const AccessibleControl &c : focused) {
            if (c.path == stop.path)
                continue;
            if (stop.role == QStringLiteral("list") && c.role == QStringLiteral("list item") && !rowOfTheList) {
                rowOfTheList = true;
                continue;
            }
            others << c.role + QLatin1Char(' ') + c.name;
        }
        return others;
    }
    // The shown controls of the window that a user can reach but a screen reader can only
    // call by their kind, each as its role and place.
    static QStringList namelessControls(const QList<AccessibleControl> &shown, const QString &window)
    {
        static const QSet<QString> controlRoles = {
            QStringLiteral("push button"), QStringLiteral("check box"), QStringLiteral("toggle button"),
            QStringLiteral("list"), QStringLiteral("list item"), QStringLiteral("menu item"), QStringLiteral("text"),
            QStringLiteral("combo box"), QStringLiteral("scroll pane"), QStringLiteral("slider"),
            QStringLiteral("radio button"), QStringLiteral("page tab"), QStringLiteral("spin button")};
        QStringList nameless;
        for (const AccessibleControl &c : shown) {
            if (c.window != window || !(controlRoles.contains(c.role) || c.focusable) || !c.name.trimmed().isEmpty())
                continue;
            nameless << QStringLiteral("%1 at (%2, %3) %4x%5")
                            .arg(c.role).arg(c.rect.x()).arg(c.rect.y()).arg(c.rect.width()).arg(c.rect.height());
        }
        return nameless;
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
    // Each open popup has a name: the submenu's is its entry's.
    QStringList popups;
    for (const AccessibleControl &c : controls().shownControls(QStringLiteral("kestavon")))
        if (c.role == QStringLiteral("popup menu"))
            popups << c.name;
    EXPECT_EQ(popups.join(QStringLiteral(" | ")).toStdString(), "管理预设 | 复制到其他应用配置");
    key({"Escape"});
    key({"Escape"});
    ASSERT_TRUE(menuEntryGoes(QStringLiteral("新建预设")));

    // "重命名预设": at each stop, the stop alone says it has the focus (the row of buttons
    // said so too while its default button 保存 had it).
    ASSERT_TRUE(clickControl(QStringLiteral("编辑预设")));
    ASSERT_TRUE(clickControl(QStringLiteral("重命名预设"), QStringLiteral("menu item")));
    std::optional<AccessibleControl> at;
    QList<AccessibleControl> all;
    QStringList walk;
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            key({"Tab"});
        const QString before = at ? at->path : QString();
        waitUntil([&] {
            all = focusedControls();
            at = stopOf(all);
            return at && at->window == QStringLiteral("重命名预设") && at->path != before;
        }, 10000);
        ASSERT_TRUE(at) << "nothing has the focus";
        walk << at->name;
        EXPECT_EQ(alsoFocused(all, *at).join(QStringLiteral(", ")).toStdString(), "") << "at " << at->name.toStdString();
    }
    EXPECT_EQ(walk.join(QStringLiteral(" | ")).toStdString(), "名称 | 保存 | 取消 | 名称");
    key({"Escape"});
    ASSERT_TRUE(waitUntil([&] { return !controls().find(QStringLiteral("名称"), {}, QStringLiteral("重命名预设")); },
                          10000));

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
        QList<AccessibleControl> all;
        waitUntil([&] {
            all = focusedControls();
            at = stopOf(all);
            return at && at->name != before;
        }, 10000);
        seen << (at ? at->name : QStringLiteral("(nothing)"));
        // The stop alone has the focus (a row the list had, or a control left, says
        // nothing of it).
        if (at) {
            EXPECT_EQ(alsoFocused(all, *at).join(QStringLiteral(", ")).toStdString(), "") << "at " << at->name.toStdString();
        }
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

// What a screen reader meets beyond the settings window: the sheets of a new shortcut and
// a new script, the general settings, an alert and the manual. Every control a user can
// reach has a name (no area that only scrolls took the focus), the icons are called what
// they show, the shortcut box reads "快捷键" with its shortcut, the general settings open
// at their first control, an alert's text reads as written and a copy of it (the mouse's
// selection, Ctrl+C) is the text as written, and a closed manual leaves the tree.
TEST_F(JourneyKeyboard, SheetsWindowsAndAlertsReadAsWritten)
{
    // The active preset has a name that makes its deletion alert wrap.
    const QString longName = QStringLiteral("一个名字很长很长很长很长很长很长很长很长很长的轮盘预设");
    ASSERT_TRUE(startJourney([&](const QString &dir) {
        AppConfiguration c;
        c.actions = {shortcut(QStringLiteral("复制"), QStringLiteral("cmd+c"))};
        for (const QString &name : {QStringLiteral("默认"), longName}) {
            WheelPreset preset;
            preset.id = QUuid::createUuid();
            preset.name = name;
            preset.layout.sectorCount = 8;
            preset.layout.slotIDs = SlotList(8, std::nullopt);
            c.wheelPresets.append(preset);
        }
        c.activeWheelPresetID = c.wheelPresets.last().id;
        QFile file(dir + QStringLiteral("/config.json"));
        if (file.open(QIODevice::WriteOnly))
            file.write(c.encoded());
    }));
    const QRegularExpression symbolName(QStringLiteral("^[a-z0-9]+(\\.[a-z0-9]+)+$"));

    // The new shortcut's sheet: the icons by what they show, the shortcut box by its caption.
    ASSERT_TRUE(clickControl(QStringLiteral("+ 新增动作")));
    ASSERT_TRUE(clickControl(QStringLiteral("快捷键"), QStringLiteral("push button"), QStringLiteral("添加动作")));
    ASSERT_TRUE(waitForControl(QStringLiteral("快捷键"), {}, QStringLiteral("新快捷键"))) << "no sheet 新快捷键";
    {
        const QList<AccessibleControl> shown = controls().shownControls(QStringLiteral("kestavon"));
        std::optional<AccessibleControl> stop;
        QStringList icons, symbols;
        for (const AccessibleControl &c : shown) {
            if (c.window != QStringLiteral("新快捷键"))
                continue;
            if (c.name == QStringLiteral("快捷键") && c.focusable && !stop)
                stop = c;
            if (c.role == QStringLiteral("check box") && c.rect.width() == c.rect.height())
                icons << c.name;
            if (symbolName.match(c.name).hasMatch())
                symbols << c.name;
        }
        EXPECT_GE(icons.size(), 40) << "the icon grid is not in the tree";
        EXPECT_TRUE(icons.contains(QStringLiteral("复制"))) << icons.join(QStringLiteral(" ")).toStdString();
        EXPECT_EQ(symbols.join(QStringLiteral(", ")).toStdString(), "");
        EXPECT_EQ(namelessControls(shown, QStringLiteral("新快捷键")).join(QStringLiteral(", ")).toStdString(), "");
        ASSERT_TRUE(stop) << "the shortcut box is no stop named 快捷键";
        EXPECT_EQ(controls().description(*stop), QStringLiteral("Ctrl+C"));
    }
    key({"Escape"});
    ASSERT_TRUE(waitUntil([&] { return visibleWindow(QStringLiteral("^新快捷键$")).isEmpty()
                                      && !controls().find(QStringLiteral("快捷键"), {}, QStringLiteral("新快捷键")); },
                          10000));

    // The new script's sheet: its fields are the stops, not the area that scrolls them.
    ASSERT_TRUE(clickControl(QStringLiteral("+ 新增动作")));
    ASSERT_TRUE(clickControl(QStringLiteral("Shell 脚本"), QStringLiteral("push button"), QStringLiteral("添加动作")));
    ASSERT_TRUE(waitForControl(QStringLiteral("脚本内容"), QStringLiteral("text"), QStringLiteral("新脚本")));
    EXPECT_EQ(namelessControls(controls().shownControls(QStringLiteral("kestavon")), QStringLiteral("新脚本"))
                  .join(QStringLiteral(", ")).toStdString(), "");
    key({"Escape"});
    ASSERT_TRUE(waitUntil([&] { return !controls().find(QStringLiteral("脚本内容"), {}, QStringLiteral("新脚本")); },
                          10000));

    // An alert that wraps its text: it reads, and copies, as written.
    const QString message = QStringLiteral("将删除「") + longName + QStringLiteral("」，轮盘扇区布局不可恢复。");
    ASSERT_TRUE(clickControl(QStringLiteral("编辑预设")));
    ASSERT_TRUE(clickControl(QStringLiteral("删除当前预设"), QStringLiteral("menu item")));
    const auto text = waitForControl(message, QStringLiteral("label"));
    ASSERT_TRUE(text) << "the alert's text does not read as written";
    // Two lines (one line and the label's margins is under 30 high).
    ASSERT_GE(text->rect.height(), 36) << "the alert's text does not wrap: no line break was put in";
    // Selected with the mouse from its first character to past its last.
    const QRect r = text->rect;
    pressAt(QPoint(r.left() + 1, r.top() + r.height() / 4), 1);
    dragBy(QPoint(r.width() - 2, r.height() / 2), 6);
    release(1);
    QString selected;
    waitUntil([&] {
        run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("primary")},
            &selected);
        return selected == message;
    }, 10000);
    EXPECT_EQ(selected.toStdString(), message.toStdString()) << "the mouse's selection";
    key({"ctrl+c"});
    QString copied;
    waitUntil([&] {
        run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")},
            &copied);
        return copied == message;
    }, 10000);
    EXPECT_EQ(copied.toStdString(), message.toStdString()) << "Ctrl+C";
    ASSERT_TRUE(clickControl(QStringLiteral("取消"), QStringLiteral("push button"), QStringLiteral("删除预设？")));

    // The general settings open at their first control; every control has a name.
    ASSERT_TRUE(clickControl(QStringLiteral("设置"), QStringLiteral("push button"), QStringLiteral("Kestavon")));
    QList<AccessibleControl> shown;
    std::optional<AccessibleControl> first;
    waitUntil([&] {
        shown = controls().shownControls(QStringLiteral("kestavon"));
        QList<AccessibleControl> focused;
        for (const AccessibleControl &c : shown)
            if (c.focused)
                focused << c;
        first = stopOf(focused);
        return first && first->window == QStringLiteral("高级设置");
    }, 30000);
    ASSERT_TRUE(first) << "nothing has the focus";
    EXPECT_EQ(first->name.toStdString(), "跟随系统");
    EXPECT_EQ(namelessControls(shown, QStringLiteral("高级设置")).join(QStringLiteral(", ")).toStdString(), "");

    // The manual, opened from there and closed: it leaves the tree with its menus.
    std::optional<AccessibleControl> manualButton;
    for (const AccessibleControl &c : shown)
        if (c.window == QStringLiteral("高级设置") && c.name == QStringLiteral("打开用户手册") && !manualButton)
            manualButton = c;
    ASSERT_TRUE(manualButton);
    ASSERT_TRUE(controls().doAction(*manualButton, QStringLiteral("Press")));
    const QString manual = waitForWindow(QStringLiteral("^用户手册$"));
    ASSERT_FALSE(manual.isEmpty());
    ASSERT_TRUE(controls().windows(QStringLiteral("kestavon")).contains(QStringLiteral("用户手册")));
    xdo({"windowactivate", "--sync", manual});
    key({"ctrl+w"});
    ASSERT_TRUE(waitUntil([&] { return visibleWindow(QStringLiteral("^用户手册$")).isEmpty(); }, 10000));
    QStringList windows;
    waitUntil([&] {
        windows = controls().windows(QStringLiteral("kestavon"));
        return !windows.contains(QStringLiteral("用户手册"));
    }, 10000);
    EXPECT_FALSE(windows.contains(QStringLiteral("用户手册"))) << windows.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(windows.contains(QStringLiteral("高级设置")));
}
