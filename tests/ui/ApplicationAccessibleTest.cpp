// What a screen reader finds under the program: the windows that are shown, each one only
// while it is.
#include "ui/ApplicationAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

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
    ApplicationAccessible::install();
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
