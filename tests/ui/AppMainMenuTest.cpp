/*
 * Checks the menu bar AppMainMenu builds, the bars its registered windows carry and the actions
 * behind the items. Tests that need only a bar call the static buildMainMenu and own the result
 * through unique_ptr; the two on registered windows make an AppMainMenu and go through
 * registerWindow, installFreshMainMenu and removeMainMenu. Small helpers reduce a bar or a menu to
 * a count, a plain list or one action, found by its title. Where activation, focus or geometry
 * matters, the widgets are really shown, and the event loop runs or the layout is forced before
 * the result is read.
 */
#include <QAccessible>
#include <QAction>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "ui/AppMainMenu.h"

namespace {

// One menu action reduced to values. The key string and the shortcut are kept apart because they
// can differ: "h" stands for both Ctrl+H and Ctrl+Alt+H in the table below.
struct Item
{
    QString title;
    QString key;
    QKeySequence shortcut;
};

// Items of a bar that would answer their key equivalent now (on, in a menu that is on).
int enabledItemsWithKeys(QMenuBar *bar)
{
    // A failed qobject_cast ends up here too, so a result of 0 does not by itself prove that there
    // is a bar.
    if (!bar)
        return 0;
    int n = 0;
    for (QAction *top : bar->actions()) {
        // A top entry that is off hides its whole menu from the count, even if items inside are
        // still enabled.
        if (!top->isEnabled() || !top->menu())
            continue;
        // The condition adds 1 or 0: an enabled item without a shortcut, such as 缩放, adds nothing,
        // and neither does a separator.
        for (QAction *a : top->menu()->actions())
            n += a->isEnabled() && !a->shortcut().isEmpty();
    }
    return n;
}

// Separators become "-", so one list of titles can check both the order of the items and where the
// groups divide. An action without the keyEquivalent property gets an empty key.
QList<Item> itemsOf(QMenu *menu)
{
    QList<Item> items;
    for (QAction *a : menu->actions())
        items.append({a->isSeparator() ? QStringLiteral("-") : a->text(),
                      a->property("keyEquivalent").toString(), a->shortcut()});
    return items;
}

} // namespace

TEST(AppMainMenu, BuildsTheProgramMenus)
{
    std::unique_ptr<QMenuBar> bar(AppMainMenu::buildMainMenu());
    const auto tops = bar->actions();
    // Stops the test here on a wrong count, since the at() calls below need three entries.
    ASSERT_EQ(tops.size(), 3);
    EXPECT_EQ(tops.at(0)->text(), QStringLiteral("Kestavon"));
    EXPECT_EQ(tops.at(1)->text(), QStringLiteral("编辑"));
    EXPECT_EQ(tops.at(2)->text(), QStringLiteral("窗口"));
    // Each menu, when it pops up, reads as the entry that opened it.
    for (QAction *top : tops) {
        QAccessibleInterface *popup = QAccessible::queryAccessibleInterface(top->menu());
        ASSERT_TRUE(popup);
        EXPECT_EQ(popup->text(QAccessible::Name), top->text());
    }

    const QList<Item> app = itemsOf(tops.at(0)->menu());
    const QStringList appTitles = {"关于 Kestavon", "-", "设置…", "-", "隐藏 Kestavon", "隐藏其他",
                                   "显示全部", "-", "退出 Kestavon"};
    // The loop indexes both lists by the same i, so the sizes must agree first: nine entries,
    // three of them separators.
    ASSERT_EQ(app.size(), appTitles.size());
    for (int i = 0; i < app.size(); ++i)
        EXPECT_EQ(app.at(i).title, appTitles.at(i));

    struct Expected
    {
        int menu;
        const char *title;
        // Case matters: undo is "z" and redo is "Z", though the shortcut spells the difference out
        // as SHIFT. An empty string also matches an item with no key property, as a null QString
        // equals an empty one.
        const char *key;
        QKeySequence shortcut;
    } expected[] = {
        {0, "设置…", ",", QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {0, "隐藏 Kestavon", "h", QKeySequence(Qt::CTRL | Qt::Key_H)},
        {0, "隐藏其他", "h", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_H)},
        {0, "退出 Kestavon", "q", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {1, "撤销", "z", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {1, "重做", "Z", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
        {1, "剪切", "x", QKeySequence(Qt::CTRL | Qt::Key_X)},
        {1, "拷贝", "c", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {1, "粘贴", "v", QKeySequence(Qt::CTRL | Qt::Key_V)},
        {1, "全选", "a", QKeySequence(Qt::CTRL | Qt::Key_A)},
        {2, "关闭窗口", "w", QKeySequence(Qt::CTRL | Qt::Key_W)},
        {2, "最小化", "m", QKeySequence(Qt::CTRL | Qt::Key_M)},
        {2, "缩放", "", QKeySequence()},
        {2, "循环切换窗口", "`", QKeySequence(Qt::CTRL | Qt::Key_QuoteLeft)},
        {2, "前置全部窗口", "", QKeySequence()},
    };
    for (const Expected &e : expected) {
        // Without this flag a title missing from the menu would pass, because no comparison would
        // run for it.
        bool found = false;
        for (const Item &item : itemsOf(tops.at(e.menu)->menu())) {
            // Items are matched by title and not by key, as "h" occurs twice in the first menu.
            // The loop does not stop at a match, so a second item with the same title would be
            // checked as well.
            if (item.title != QString::fromUtf8(e.title))
                continue;
            found = true;
            EXPECT_EQ(item.key, QString::fromUtf8(e.key)) << e.title;
            EXPECT_EQ(item.shortcut, e.shortcut) << e.title;
        }
        EXPECT_TRUE(found) << e.title;
    }
}

TEST(AppMainMenu, ApplicationNameFromTheInformationDictionary)
{
    EXPECT_EQ(AppMainMenu::applicationName({{"CFBundleDisplayName", "显示名"}, {"CFBundleName", "B"}}),
              QStringLiteral("显示名"));
    EXPECT_EQ(AppMainMenu::applicationName({{"CFBundleName", "Bundle"}}), QStringLiteral("Bundle"));
    // A number under the display name key is not turned into "7"; it counts as no name, and the
    // built-in one is used.
    EXPECT_EQ(AppMainMenu::applicationName({{"CFBundleDisplayName", 7}}), QStringLiteral("Kestavon"));
    EXPECT_EQ(AppMainMenu::applicationName({}), QStringLiteral("Kestavon"));
}

TEST(AppMainMenu, EditCommandsNeedAllFourKeys)
{
    EXPECT_FALSE(AppMainMenu::mainMenuHasEditCommands(nullptr));
    std::unique_ptr<QMenuBar> full(AppMainMenu::buildMainMenu());
    EXPECT_TRUE(AppMainMenu::mainMenuHasEditCommands(full.get()));

    // Only the key property is set on these items, never a shortcut, so the final true cannot come
    // from shortcuts. The menu grows in steps: c, v, x gives false, adding "A" still false, adding
    // "a" true.
    QMenuBar partial;
    QMenu *edit = partial.addMenu(QStringLiteral("编辑"));
    for (const char *k : {"c", "v", "x"})
        edit->addAction(QString::fromLatin1(k))->setProperty("keyEquivalent", QString::fromLatin1(k));
    EXPECT_FALSE(AppMainMenu::mainMenuHasEditCommands(&partial));
    // Keys are compared as strings: an upper-case "A" is not select all.
    edit->addAction(QStringLiteral("A"))->setProperty("keyEquivalent", QStringLiteral("A"));
    EXPECT_FALSE(AppMainMenu::mainMenuHasEditCommands(&partial));
    edit->addAction(QStringLiteral("a"))->setProperty("keyEquivalent", QStringLiteral("a"));
    EXPECT_TRUE(AppMainMenu::mainMenuHasEditCommands(&partial));
}

TEST(AppMainMenu, InstallAndRemoveReachRegisteredWindows)
{
    AppMainMenu menus;
    // Locals are destroyed in reverse order, so both windows go before the AppMainMenu they are
    // registered with.
    QMainWindow first, second;
    // One window is registered before the install and one after it; both must end up with the edit
    // commands.
    menus.registerWindow(&first);
    EXPECT_EQ(menus.mainMenu(), nullptr);
    menus.installFreshMainMenu();
    menus.registerWindow(&second);
    EXPECT_TRUE(AppMainMenu::mainMenuHasEditCommands(menus.mainMenu()));
    EXPECT_TRUE(AppMainMenu::mainMenuHasEditCommands(qobject_cast<QMenuBar *>(first.menuWidget())));
    EXPECT_TRUE(AppMainMenu::mainMenuHasEditCommands(qobject_cast<QMenuBar *>(second.menuWidget())));
    // Two windows cannot share one bar, since a widget has a single parent.
    EXPECT_NE(first.menuWidget(), second.menuWidget());
    menus.removeMainMenu();
    EXPECT_EQ(menus.mainMenu(), nullptr);
    // The windows keep a bar whose items are all off (it used to be taken away).
    EXPECT_EQ(enabledItemsWithKeys(qobject_cast<QMenuBar *>(first.menuWidget())), 0);
    EXPECT_EQ(enabledItemsWithKeys(qobject_cast<QMenuBar *>(second.menuWidget())), 0);
}

// While the menu is removed (a shortcut being recorded) and before it is first installed,
// no item of a window's bar opens or answers its key, and the window's content stays
// where it is: removing and installing the menu moves nothing.
TEST(AppMainMenu, RemovingTheMenuKeepsEveryWindowsLayout)
{
    AppMainMenu menus;
    QMainWindow window;
    auto *content = new QWidget;
    window.setCentralWidget(content);
    window.resize(640, 480);
    menus.registerWindow(&window);
    window.show();
    // Activating the layout applies pending changes at once, so the geometry is current without
    // waiting for a layout event.
    auto contentGeometry = [&] {
        window.layout()->activate();
        return content->geometry();
    };
    // Looked up again on every call, so the test holds no pointer to a bar that a later install or
    // removal might replace.
    auto bar = [&] { return qobject_cast<QMenuBar *>(window.menuWidget()); };

    // The reference is taken while the window is registered but no menu is installed. Later steps
    // must match it, so the bar has to take its room from the start.
    const QRect before = contentGeometry();
    EXPECT_EQ(enabledItemsWithKeys(bar()), 0) << "registered before the menu is installed";
    struct Step
    {
        const char *what;
        void (AppMainMenu::*change)();
        bool itemsOn;
    } steps[] = {
        {"installed", &AppMainMenu::installFreshMainMenu, true},
        {"removed while recording", &AppMainMenu::removeMainMenu, false},
        {"installed again", &AppMainMenu::installFreshMainMenu, true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        (menus.*step.change)();
        QCoreApplication::processEvents();
        // A missing bar would also count as 0 items; with this check, the 0 expected after a
        // removal means a bar that is there with its items off.
        ASSERT_NE(bar(), nullptr);
        EXPECT_EQ(contentGeometry(), before);
        EXPECT_EQ(window.size(), QSize(640, 480));
        // The table in the first test has 13 items with a shortcut. The floor of 4 leaves room for
        // some to be off, while a removed menu must give exactly 0.
        if (step.itemsOn)
            EXPECT_GE(enabledItemsWithKeys(bar()), 4);
        else
            EXPECT_EQ(enabledItemsWithKeys(bar()), 0);
    }
}

TEST(AppMainMenu, CycleWindowsGoesRoundTheTitledWindows)
{
    QMainWindow settings, manual;
    // A frameless tool window is shown like the others but must stay out of the cycle.
    QWidget overlay(nullptr, Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);
    settings.show();
    manual.show();
    overlay.show();
    const QList<QWidget *> candidates = AppMainMenu::cycleCandidates();
    EXPECT_TRUE(candidates.contains(&settings));
    EXPECT_TRUE(candidates.contains(&manual));
    EXPECT_FALSE(candidates.contains(&overlay));

    manual.activateWindow();
    QCoreApplication::processEvents();
    // The cycle is checked from a known start, so the test ends here if manual did not become
    // active.
    ASSERT_TRUE(manual.isActiveWindow());
    // With two windows, manual to settings and back to manual, one of the steps has to wrap round
    // the end of the list, whichever order the candidates have.
    AppMainMenu::cycleKeyWindow();
    QCoreApplication::processEvents();
    EXPECT_TRUE(settings.isActiveWindow());
    AppMainMenu::cycleKeyWindow();
    QCoreApplication::processEvents();
    EXPECT_TRUE(manual.isActiveWindow());
}

TEST(AppMainMenu, WindowsMenuListsTheOpenWindows)
{
    std::unique_ptr<QMenuBar> bar(AppMainMenu::buildMainMenu());
    QMenu *windowMenu = bar->actions().at(2)->menu();
    // Counted before the menu is first about to show, so that mid(fixed) below yields just the
    // entries added for windows. This relies on their being appended after the fixed items.
    const int fixed = windowMenu->actions().size();
    QMainWindow settings, manual, hidden;
    settings.setWindowTitle(QStringLiteral("Kestavon"));
    manual.setWindowTitle(QStringLiteral("用户手册"));
    hidden.setWindowTitle(QStringLiteral("高级设置"));
    settings.show();
    manual.show();
    // Emitting the signal by hand fills the list without popping the menu up.
    emit windowMenu->aboutToShow();
    emit windowMenu->aboutToShow();   // listed once, not twice
    QStringList listed;
    for (QAction *a : windowMenu->actions().mid(fixed))
        if (!a->isSeparator())
            listed.append(a->text());
    EXPECT_TRUE(listed.contains(QStringLiteral("Kestavon")));
    EXPECT_TRUE(listed.contains(QStringLiteral("用户手册")));
    EXPECT_FALSE(listed.contains(QStringLiteral("高级设置")));
    EXPECT_EQ(listed.count(QStringLiteral("用户手册")), 1);
}

namespace {

// Looks only in the second menu, the edit one. Callers trigger the result without a null check, so
// the title must match an item exactly.
QAction *editItem(QMenuBar *bar, const QString &title)
{
    for (QAction *a : bar->actions().at(1)->menu()->actions())
        if (a->text() == title)
            return a;
    return nullptr;
}

// Kept at namespace scope because Qt takes the message handler as a plain function pointer, which
// cannot capture a local.
int warningCount = 0;
void countWarnings(QtMsgType type, const QMessageLogContext &, const QString &)
{
    // While this handler is installed, messages of other types are dropped, not passed on.
    if (type == QtWarningMsg)
        ++warningCount;
}

} // namespace

// The edit commands go to the focused widget when it can take them; a focused widget
// without the command (a button) is left alone, without a warning per key press.
TEST(AppMainMenu, EditCommandsReachOnlyAFocusedWidgetThatHasThem)
{
    // The bar is not placed in the window, so a command can find the line edit only through the
    // application's focus, not through a parent.
    std::unique_ptr<QMenuBar> bar(AppMainMenu::buildMainMenu());
    QMainWindow window;
    auto *box = new QWidget(&window);
    auto *edit = new QLineEdit(QStringLiteral("你好"), box);
    auto *button = new QPushButton(QStringLiteral("好"), box);
    window.setCentralWidget(box);
    window.show();
    QApplication::setActiveWindow(&window);

    edit->setFocus();
    // Focus may arrive later through the event loop; triggering before then would send the command
    // elsewhere.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == edit; }));
    editItem(bar.get(), QStringLiteral("全选"))->trigger();
    EXPECT_EQ(edit->selectedText(), QStringLiteral("你好"));

    button->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == button; }));
    warningCount = 0;
    const QtMessageHandler previous = qInstallMessageHandler(countWarnings);
    for (const char *title : {"粘贴", "拷贝", "剪切", "撤销", "全选"})
        editItem(bar.get(), QString::fromUtf8(title))->trigger();
    // The handler is process-wide, so the previous one goes back before the checks report
    // anything.
    qInstallMessageHandler(previous);
    EXPECT_EQ(warningCount, 0);
    // A cut or paste sent to the line edit that had the focus before could have changed this text.
    EXPECT_EQ(edit->text(), QStringLiteral("你好"));
}
