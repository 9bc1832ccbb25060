// Mouse wake heals by itself on a real X server: when another client holds the wake button
// as our watch starts (a window manager that is still starting does), the grab is tried
// again and the wheel wakes once the button is free.
#include "PlatformDesktop.h"

#include "platform/x11/X11InputConnection.h"
#include "platform/x11/X11MouseWakeWatch.h"
#include "platform/x11/X11PointerState.h"
#include "wheel/GestureController.h"

namespace {

class WheelMouseWakeHeal : public PlatformDesktopTest
{
};

TEST_F(WheelMouseWakeHeal, ARefusedGrabIsTakenOnceTheOtherClientLetsGo)
{
    // Another client holds a passive grab of the middle button on the root window.
    kvtest::ChildProcess *grabber = x.spawn(kvtest::helperProgram(), kvtest::helperArguments("platform_grabber"));
    ASSERT_TRUE(grabber);
    QString line;
    ASSERT_TRUE(grabber->readLine(&line, 30000));
    ASSERT_EQ(line, "grabbed");

    X11InputConnection connection(x.display());
    X11PointerState pointer(x.display());
    X11MouseWakeWatch watch(connection);
    GestureController::Environment env;
    env.mouseWake = &watch;
    env.pointer = &pointer;
    env.wakeSettings = [] { return WheelWakeSettings(); }; // mouse wake on, middle button
    env.frontmostContext = [] { return GestureController::OpeningContext(); };
    GestureController gestures(env);
    gestures.start();
    EXPECT_FALSE(watch.isActive());
    EXPECT_TRUE(gestures.isRetryingMouseWake());

    // Still held: the retries are refused and change nothing.
    pumpFor(600);
    EXPECT_FALSE(watch.isActive());
    EXPECT_TRUE(gestures.isRetryingMouseWake());

    grabber->killHard(); // its grab goes with its connection
    ASSERT_TRUE(pumpUntil([&] { return watch.isActive(); }, 15000));
    EXPECT_FALSE(gestures.isRetryingMouseWake());
    EXPECT_EQ(watch.buttonNumber(), 2);

    int drags = 0;
    bool released = false;
    QObject::connect(&watch, &MouseWakeWatch::dragged, [&] { ++drags; });
    QObject::connect(&watch, &MouseWakeWatch::released, [&] { released = true; });
    bool wheelOpened = false;
    QObject::connect(&gestures, &GestureController::isWheelVisibleChanged, [&] {
        wheelOpened = wheelOpened || gestures.isWheelVisible();
    });
    // The controller reads the pointer when it handles each step, so each step is given
    // time to arrive, as a hand would.
    ASSERT_TRUE(xdo({"mousemove", "400", "400", "mousedown", "2"}));
    ASSERT_TRUE(pumpUntil([&] { return gestures.state().phase == GestureController::Phase::pending; }));
    ASSERT_TRUE(xdo({"mousemove_relative", "10", "0", "mousemove_relative", "10", "0", "mousemove_relative",
                     "10", "0", "mousemove_relative", "10", "0"}));
    EXPECT_TRUE(pumpUntil([&] { return wheelOpened; }));
    ASSERT_TRUE(xdo({"mouseup", "2"}));
    ASSERT_TRUE(pumpUntil([&] { return released; }));
    pumpFor(50); // the controller handles the release on a later turn of the loop
    EXPECT_GE(drags, 4);
    EXPECT_FALSE(gestures.isWheelVisible());
    EXPECT_TRUE(pointer.heldButtons().isEmpty());

    gestures.stop();
    EXPECT_FALSE(watch.isActive());
}

} // namespace
