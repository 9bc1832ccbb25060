// Where a window's frame goes so that it lies in the screen's available area.
#include "ui/ScreenRoom.h"

#include <QWidget>

#include <gtest/gtest.h>

TEST(ScreenRoom, AFrameGoesInsideTheAvailableAreaItsTitleBarFirst)
{
    // A screen right of another, a panel along its top.
    const QRect area(1280, 28, 1280, 692);
    const struct
    {
        const char *what;
        QRect frame;
        QPoint placed;
    } rows[] = {
        {"inside: stays", QRect(1400, 100, 500, 400), QPoint(1400, 100)},
        {"below the area's bottom: up", QRect(1400, 400, 500, 400), QPoint(1400, 320)},
        {"above the area (under the panel): down", QRect(1400, 0, 500, 400), QPoint(1400, 28)},
        {"past the right edge: left", QRect(2400, 100, 500, 400), QPoint(2060, 100)},
        {"left of the area: right", QRect(1200, 100, 500, 400), QPoint(1280, 100)},
        {"taller than the area: its top at the area's top", QRect(1400, 300, 500, 750), QPoint(1400, 28)},
        {"larger both ways: the top-left corner", QRect(1500, 300, 1500, 750), QPoint(1280, 28)},
        {"exactly as large: at the area", QRect(1000, 0, 1280, 692), QPoint(1280, 28)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(ScreenRoom::placeInside(row.frame, area), row.placed);
    }
}

// The room is the screen's available area less the frame around the window.
TEST(ScreenRoom, TheRoomIsTheAvailableAreaLessTheFrame)
{
    QWidget window;
    const QRect area = ScreenRoom::availableArea(&window);
    const QMargins frame = ScreenRoom::frameMargins(&window);
    EXPECT_FALSE(area.isEmpty());
    EXPECT_GT(frame.top(), 0) << "a frame not known yet counts a title bar";
    EXPECT_EQ(ScreenRoom::room(&window),
              QSize(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom()));
}
