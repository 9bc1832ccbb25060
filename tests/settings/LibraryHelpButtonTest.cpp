// The "?" beside the library title: its bubble stays beside it.
#include "settings/ActionLibraryHelpButton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

// While the mark keeps the keyboard focus (for minutes, maybe) the window is laid out
// anew: the mark moves along its row, or its row moves down the window. The bubble moves
// with it, never left over other controls.
TEST(LibraryHelpButton, TheBubbleFollowsTheMarkWhileItHasTheFocus)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *above = new QWidget;
    above->setFixedHeight(20);
    column->addWidget(above);
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->addStretch(1);
    auto *help = new ActionLibraryHelpButton(QStringLiteral("拖动动作到右侧轮盘"), row);
    line->addWidget(help);
    column->addWidget(row);
    column->addStretch(1);
    window.resize(300, 200);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isActiveWindow(); }, 5000));
    help->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return help->bubble() && help->bubble()->isVisible(); }, 5000));

    auto besideTheMark = [&] { return help->bubble() && help->bubble()->pos() == help->mapTo(&window, QPoint(22, -4)); };
    EXPECT_TRUE(besideTheMark());
    const struct
    {
        const char *change;
        std::function<void()> make;
    } changes[] = {
        {"the window widened", [&] { window.resize(520, 200); }},
        {"the row moved down", [&] { above->setFixedHeight(90); }},
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.change);
        const QPoint before = help->mapTo(&window, QPoint());
        c.make();
        ASSERT_TRUE(QTest::qWaitFor([&] { return help->mapTo(&window, QPoint()) != before; }, 5000));
        EXPECT_TRUE(QTest::qWaitFor(besideTheMark, 5000));
        EXPECT_TRUE(help->bubble()->isVisible());
    }
    // The focus leaves: the bubble goes.
    window.setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !help->bubble(); }, 5000));
}

} // namespace
