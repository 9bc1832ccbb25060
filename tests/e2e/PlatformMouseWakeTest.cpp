// The wake button on a real X server: grabbed, reported, never leaked, replayed as a click.
#include "PlatformDesktop.h"

#include "platform/x11/X11InputConnection.h"
#include "platform/x11/X11MouseWakeWatch.h"
#include "platform/x11/X11PointerMotionWatch.h"
#include "platform/x11/X11PointerState.h"

#include <QRegularExpression>

namespace {

// Checks the grabbed wake button from both ends: the signals of the watch on our side and the
// lines of a probe window on the other. xdo() presses the real X buttons, and the pointer state is
// read to see that no button stays down. The tests cover a drag that is kept, a click that is
// handed back, a press filter, motion reports beside the grab, refused numbers and grabs held by
// another process. Since a window's silence proves little by itself, checks for absence follow a
// sync or a short wait.
class PlatformMouseWake : public PlatformDesktopTest
{
};

struct ButtonCase
{
    int stored;    // stored button number
    int x11;       // X button that xdotool presses
    QString probe; // how the probe window names it
};

// Stored and X numbers part after the middle button, because X uses 4 to 7 for scrolling: stored 3
// is X button 8 and stored 4 is X button 9.
const ButtonCase kButtons[] = {
    {2, 2, QStringLiteral("middle")},
    {3, 8, QStringLiteral("back")},
    {4, 9, QStringLiteral("forward")},
};

// For each button, first drags and expects the window to see no press, then clicks without moving
// and expects the window to get exactly one click through replayClick().
TEST_F(PlatformMouseWake, DragIsOursAndAPlainClickIsReplayedToTheWindow)
{
    const Probe probe = startProbe();
    ASSERT_GT(probe.pid, 0);
    X11InputConnection connection(x.display());
    X11PointerState pointer(x.display());
    for (const ButtonCase &c : kButtons) {
        SCOPED_TRACE(c.stored);
        // A watch of its own for each button, so no grab or connected handler carries over to the
        // next round.
        X11MouseWakeWatch watch(connection);
        ASSERT_TRUE(watch.start(c.stored).ok());
        QStringList seen;
        // Shared by the three handlers: a press clears it, a drag sets it and the release reads it
        // to decide whether the click is handed back.
        bool dragged = false;
        QObject::connect(&watch, &MouseWakeWatch::pressed, [&](QPointF p) {
            dragged = false;
            seen << QStringLiteral("press %1 %2").arg(p.x()).arg(p.y());
        });
        QObject::connect(&watch, &MouseWakeWatch::dragged, [&](QPointF p) {
            dragged = true;
            seen << QStringLiteral("drag %1 %2").arg(p.x()).arg(p.y());
        });
        QObject::connect(&watch, &MouseWakeWatch::released, [&](QPointF p) {
            seen << QStringLiteral("release %1 %2").arg(p.x()).arg(p.y());
            // The replay is asked for from inside the released handler, so it has to work while
            // that signal is still being delivered.
            if (!dragged) { // no wheel opened: hand the click back
                EXPECT_TRUE(watch.replayClick().ok());
            }
        });
        const QString b = QString::number(c.x11);
        const int cx = probe.center.x(), cy = probe.center.y();

        // Press, drag 40 px, release: all ours, with positions.
        ASSERT_TRUE(xdo({"mousemove", QString::number(cx), QString::number(cy), "mousedown", b,
                         "mousemove_relative", "10", "0", "mousemove_relative", "10", "0",
                         "mousemove_relative", "10", "0", "mousemove_relative", "10", "0", "mouseup", b}));
        ASSERT_TRUE(pumpUntil([&] { return !seen.isEmpty() && seen.last().startsWith("release"); }));
        EXPECT_EQ(seen.first(), QStringLiteral("press %1 %2").arg(cx).arg(cy));
        // Only the last drag is compared, since the number of motion reports is not fixed; four
        // steps of 10 px must end at cx + 40.
        EXPECT_EQ(seen.filter(QRegularExpression("^drag")).last(), QStringLiteral("drag %1 %2").arg(cx + 40).arg(cy));
        EXPECT_EQ(seen.last(), QStringLiteral("release %1 %2").arg(cx + 40).arg(cy));
        // The probe is another process and may lag behind, so it is synced before its lines are
        // searched for a press that must not be there.
        ASSERT_TRUE(syncWithProbe(probe));
        EXPECT_TRUE(linesStartingWith(probe, "press " + c.probe).isEmpty()) << probe.process->lines().join('\n').toStdString();
        EXPECT_TRUE(pointer.heldButtons().isEmpty());

        // Press and release without moving: the window gets one ordinary click.
        seen.clear();
        ASSERT_TRUE(xdo({"mousedown", b, "mouseup", b}));
        ASSERT_TRUE(probe.process->waitForLine([&](const QString &l) { return l == "release " + c.probe; }, 15000));
        // Counts over the probe's whole output, so it also confirms that the drag before gave the
        // window no press of this button.
        EXPECT_EQ(linesStartingWith(probe, "press " + c.probe).size(), 1);
        // The two entries are the user's press and release; if the watch took the replayed click
        // for a new one, more would follow.
        EXPECT_EQ(seen.size(), 2) << seen.join('\n').toStdString(); // our own click never woke
        pumpFor(100);
        EXPECT_EQ(seen.size(), 2) << seen.join('\n').toStdString();
        EXPECT_TRUE(pointer.heldButtons().isEmpty());
        watch.stop();
    }
}

// With a filter that answers ReplayNow, the press goes to the window at once, and the moves and
// the release after it belong to the window too.
TEST_F(PlatformMouseWake, PressFilterReplaysAtOnceAndTheWindowGetsItsDrag)
{
    const Probe probe = startProbe();
    X11InputConnection connection(x.display());
    X11PointerState pointer(x.display());
    X11MouseWakeWatch watch(connection);
    ASSERT_TRUE(watch.start(2).ok());
    watch.setPressFilter([](QPointF) { return MouseWakeWatch::PressDecision::ReplayNow; });
    int pressed = 0, replayed = 0;
    QObject::connect(&watch, &MouseWakeWatch::pressed, [&] { ++pressed; });
    QObject::connect(&watch, &MouseWakeWatch::pressReplayed, [&] { ++replayed; });
    ASSERT_TRUE(xdo({"mousemove", QString::number(probe.center.x()), QString::number(probe.center.y()),
                     "mousedown", "2", "mousemove_relative", "20", "0", "mousemove_relative", "20", "0", "mouseup", "2"}));
    ASSERT_TRUE(probe.process->waitForLine([](const QString &l) { return l == "release middle"; }, 15000));
    EXPECT_EQ(linesStartingWith(probe, "press middle").size(), 1);
    // The probe's drag lines are counted, not the moves: two moves of 20 px give one line.
    EXPECT_EQ(linesStartingWith(probe, "drag").size(), 1);
    // The window's lines and our own signal come by separate ways, so the release seen above does
    // not mean that pressReplayed has been delivered yet.
    EXPECT_TRUE(pumpUntil([&] { return replayed == 1; }));
    EXPECT_EQ(pressed, 0);
    EXPECT_TRUE(pointer.heldButtons().isEmpty());
}

// Runs the motion watch and the wake grab on one connection and expects positions before, during
// and not after: the moves inside the button 2 drag must still be reported.
TEST_F(PlatformMouseWake, PointerMovesAreReportedAlsoDuringTheWakeGrab)
{
    X11InputConnection connection(x.display());
    X11PointerMotionWatch motion(connection);
    X11MouseWakeWatch watch(connection);
    X11PointerState pointer(x.display());
    ASSERT_TRUE(motion.start().ok());
    ASSERT_TRUE(watch.start(2).ok());
    QList<QPointF> moves;
    QObject::connect(&motion, &PointerMotionWatch::moved, [&](QPointF p) { moves << p; });
    ASSERT_TRUE(xdo({"mousemove", "300", "300", "mousemove_relative", "5", "7"}));
    // Waits for the end point, 300 + 5 and 300 + 7, so reports from the way there do not matter.
    ASSERT_TRUE(pumpUntil([&] { return !moves.isEmpty() && moves.last() == QPointF(305, 307); }));
    EXPECT_EQ(pointer.position(), QPointF(305, 307));
    // Button 3 is not the one grabbed here, so this is a plain press held between two xdo() calls.
    ASSERT_TRUE(xdo({"mousedown", "3"}));
    EXPECT_EQ(pointer.heldButtons(), QList<int>{3}); // the button check of the other tests sees buttons
    ASSERT_TRUE(xdo({"mouseup", "3"}));
    EXPECT_TRUE(pointer.heldButtons().isEmpty());
    ASSERT_TRUE(xdo({"mousedown", "2", "mousemove_relative", "10", "0", "mouseup", "2"}));
    // The drag starts at 305, 307 and moves 10 px to the right, hence 315, 307.
    EXPECT_TRUE(pumpUntil([&] { return moves.last() == QPointF(315, 307); }));
    motion.stop();
    moves.clear();
    ASSERT_TRUE(xdo({"mousemove_relative", "3", "3"}));
    pumpFor(100);
    EXPECT_TRUE(moves.isEmpty());
}

TEST_F(PlatformMouseWake, ScrollButtonsAndUnknownNumbersAreRefused)
{
    X11InputConnection connection(x.display());
    X11MouseWakeWatch watch(connection);
    // 8 and 9 are the X numbers of back and forward, but as stored numbers they are refused:
    // callers must pass 3 and 4.
    for (int n : {0, 1, 5, 6, 7, 8, 9}) {
        SCOPED_TRACE(n);
        const PlatformResult r = watch.start(n);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.code(), PlatformError::Code::InvalidArgument);
        // A refused start must leave the watch inactive; the same object then takes the next
        // number.
        EXPECT_FALSE(watch.isActive());
    }
}

TEST_F(PlatformMouseWake, AGrabDiesWithItsProcess)
{
    const Probe probe = startProbe();
    // The grab is held in a process of its own, because the server drops a client's grabs when its
    // connection closes and the test has to end that client alone.
    kvtest::ChildProcess *grabber = x.spawn(kvtest::helperProgram(), kvtest::helperArguments("platform_grabber"));
    ASSERT_TRUE(grabber);
    QString line;
    ASSERT_TRUE(grabber->readLine(&line, 30000));
    // The helper prints this once it has the grab; killing it earlier would prove nothing.
    ASSERT_EQ(line, "grabbed");
    grabber->killHard();
    ASSERT_TRUE(xdo({"mousemove", QString::number(probe.center.x()), QString::number(probe.center.y()), "click", "2"}));
    // Only the probe's output counts here: the middle click reaches the window again although the
    // helper had no chance to ungrab.
    EXPECT_TRUE(probe.process->waitForLine([](const QString &l) { return l == "release middle"; }, 15000));
}

// X lets one client at a time grab the same button, so start() has to turn the server's refusal
// into GrabFailed and stay inactive.
TEST_F(PlatformMouseWake, AButtonHeldByAnotherGrabIsReported)
{
    kvtest::ChildProcess *grabber = x.spawn(kvtest::helperProgram(), kvtest::helperArguments("platform_grabber"));
    QString line;
    ASSERT_TRUE(grabber->readLine(&line, 30000));
    // The other grab must be in place first, or ours would win and start() would succeed.
    ASSERT_EQ(line, "grabbed");
    X11InputConnection connection(x.display());
    X11MouseWakeWatch watch(connection);
    const PlatformResult r = watch.start(2);
    EXPECT_EQ(r.code(), PlatformError::Code::GrabFailed);
    EXPECT_FALSE(watch.isActive());
}

} // namespace
