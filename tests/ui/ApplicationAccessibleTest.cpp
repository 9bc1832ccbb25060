// What a screen reader finds under the program: the windows that are shown, each one only
// while it is.
#include "app/AccessibilityWiring.h"
#include "ui/ApplicationAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

QList<QObject *> listedWindows(QAccessibleInterface *program)
{
    QList<QObject *> listed;
    for (int i = 0; i < program->childCount(); ++i)
        if (QAccessibleInterface *child = program->child(i))
            listed.append(child->object());
    return listed;
}

// A window that is closed (hidden, as ours are, never destroyed) leaves the program's
// children, and comes back when it shows again; the one that stays keeps its place in
// the count. A menu that pops up is listed under what opened it, not here.
TEST(ApplicationAccessible, TheProgramListsTheWindowsThatAreShown)
{
    AccessibilityWiring::install();
    QAccessibleInterface *program = QAccessible::queryAccessibleInterface(qApp);
    ASSERT_TRUE(program);
    ASSERT_TRUE(dynamic_cast<ApplicationAccessible *>(program)) << "the program reads as Qt's own";

    QWidget settings;
    settings.setWindowTitle(QStringLiteral("Kestavon"));
    settings.show();
    QWidget manual;
    manual.setWindowTitle(QStringLiteral("用户手册"));
    manual.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&manual));
    EXPECT_TRUE(listedWindows(program).contains(&settings));
    EXPECT_TRUE(listedWindows(program).contains(&manual));

    manual.close();
    EXPECT_FALSE(listedWindows(program).contains(&manual)) << "the closed window stays in the tree";
    EXPECT_TRUE(listedWindows(program).contains(&settings));
    EXPECT_EQ(program->childCount(), listedWindows(program).size());
    QAccessibleInterface *kept = QAccessible::queryAccessibleInterface(&settings);
    EXPECT_EQ(program->child(program->indexOfChild(kept)), kept);
    EXPECT_EQ(program->indexOfChild(QAccessible::queryAccessibleInterface(&manual)), -1);

    QMenu menu;
    menu.addAction(QStringLiteral("关于 Kestavon"));
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    EXPECT_FALSE(listedWindows(program).contains(&menu));
    menu.close();

    manual.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&manual));
    EXPECT_TRUE(listedWindows(program).contains(&manual));
}

} // namespace

// A window keeps its title as its name while it is minimised (Qt named it by its icon
// text, empty), and reads as neither visible nor on the screen then; its role is the one
// Qt gives it. Its interface stays the window's.
TEST(ApplicationAccessible, AMinimisedWindowKeepsItsNameAndIsNotShowing)
{
    AccessibilityWiring::install();
    struct Case
    {
        const char *what;
        std::function<QWidget *()> make;
        QString name;
        QAccessible::Role role;
    };
    const QList<Case> cases{
        {"a main window titled", [] {
             auto *w = new QMainWindow(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
             w->setWindowTitle(QStringLiteral("高级设置"));
             w->setCentralWidget(new QWidget);
             return static_cast<QWidget *>(w);
         }, QStringLiteral("高级设置"), QAccessible::Window},
        {"a main window with an accessible name", [] {
             auto *w = new QMainWindow;
             w->setWindowTitle(QStringLiteral("站内信"));
             w->setAccessibleName(QStringLiteral("站内信"));
             return static_cast<QWidget *>(w);
         }, QStringLiteral("站内信"), QAccessible::Window},
        {"a plain window with a modified mark", [] {
             auto *w = new QWidget;
             w->setWindowTitle(QStringLiteral("Kestavon[*]"));
             w->setWindowModified(true);
             return w;
         }, QStringLiteral("Kestavon*"), QAccessible::Client},
        {"a dialog", [] {
             auto *w = new QDialog;
             w->setWindowTitle(QStringLiteral("选择应用"));
             return static_cast<QWidget *>(w);
         }, QStringLiteral("选择应用"), QAccessible::Dialog},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<QWidget> window(c.make());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(window.get());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->role(), c.role);
        EXPECT_EQ(read->text(QAccessible::Name), c.name);
        EXPECT_FALSE(read->state().invisible);
        EXPECT_FALSE(read->state().offscreen);

        window->showMinimized();
        ASSERT_TRUE(window->isMinimized());
        EXPECT_EQ(read->text(QAccessible::Name), c.name) << "the minimised window lost its name";
        EXPECT_TRUE(read->state().invisible) << "the minimised window still says it shows";
        EXPECT_TRUE(read->state().offscreen);
        EXPECT_FALSE(read->state().active);

        window->showNormal();
        ASSERT_FALSE(window->isMinimized());
        EXPECT_EQ(read->text(QAccessible::Name), c.name);
        EXPECT_FALSE(read->state().invisible);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(window.get()), read);
    }

    // A part whose interface was made before it was placed in a window reads as a part
    // (it read as a frame of its own), by its own name.
    auto *column = new QWidget;
    column->setAccessibleName(QStringLiteral("应用配置"));
    QAccessibleInterface *early = QAccessible::queryAccessibleInterface(column);
    QMainWindow holder;
    holder.setWindowTitle(QStringLiteral("Kestavon"));
    holder.setCentralWidget(column);
    holder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
    EXPECT_EQ(early->role(), QAccessible::Client);
    EXPECT_EQ(early->text(QAccessible::Name), QStringLiteral("应用配置"));
}

// Inside a main window a screen reader finds what is under the pointer as Qt finds it in
// its own main windows: the part (central widget, menu bar) whose place holds the point,
// nothing outside the window (a part that spills past its edge is cut there), nothing
// while the window is hidden.
TEST(ApplicationAccessible, AMainWindowFindsItsPartsAtAPointAsQtDoes)
{
    AccessibilityWiring::install();
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("高级设置"));
    auto *central = new QWidget;
    auto *save = new QPushButton(QStringLiteral("保存"));
    (new QVBoxLayout(central))->addWidget(save);
    window.setCentralWidget(central);
    window.menuBar()->addMenu(QStringLiteral("文件"));
    window.resize(400, 300);
    auto *spilling = new QLabel(QStringLiteral("提示"), &window);
    spilling->setGeometry(350, 250, 200, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(&window);
    ASSERT_TRUE(read);

    struct Case
    {
        const char *what;
        QPoint at;   // in the window
        QObject *found;
    };
    const Case cases[] = {
        {"on the central widget's button", save->mapTo(&window, save->rect().center()), central},
        {"on the menu bar", window.menuBar()->geometry().center(), window.menuBar()},
        {"past the window's edge, on a part that spills there", QPoint(450, 320), nullptr},
        {"past the window's edge", QPoint(-5, 10), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QPoint global = window.mapToGlobal(c.at);
        QAccessibleInterface *found = read->childAt(global.x(), global.y());
        EXPECT_EQ(found ? found->object() : nullptr, c.found);
    }
    const QPoint onSave = save->mapToGlobal(save->rect().center());
    window.hide();
    EXPECT_EQ(read->childAt(onSave.x(), onSave.y()), nullptr) << "a hidden window has nothing at a point";
}
