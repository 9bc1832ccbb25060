// Losing the X server: input watching ends with an error the caller can show, nothing
// crashes, nothing spins, and every other service answers "nothing" instead of hanging.
#include "PlatformDesktop.h"
#include "PlatformCutOff.h"

#include "platform/linux/XdgApplicationCatalogue.h"
#include "platform/x11/X11FrontApplicationProvider.h"
#include "platform/x11/X11InputConnection.h"
#include "platform/x11/X11KeyPoster.h"
#include "platform/x11/X11KeyRecorderTap.h"
#include "platform/x11/X11ModifierWatch.h"
#include "platform/x11/X11MouseWakeWatch.h"
#include "platform/x11/X11PointerMotionWatch.h"
#include "platform/x11/X11PointerState.h"
#include "platform/x11/X11SelectionReader.h"
#include "platform/x11/X11TrustProbe.h"

namespace {

class PlatformConnection : public PlatformDesktopTest
{
};

TEST_F(PlatformConnection, ServerGoneEndsWatchingWithAnErrorAndNoBusyLoop)
{
    X11InputConnection connection(x.display());
    X11MouseWakeWatch mouse(connection);
    X11ModifierWatch modifiers(connection);
    X11PointerMotionWatch motion(connection);
    X11KeyRecorderTap recorder(connection);
    ASSERT_TRUE(mouse.start(2).ok());
    ASSERT_TRUE(modifiers.start().ok());
    ASSERT_TRUE(motion.start().ok());
    ASSERT_TRUE(recorder.start().ok());
    QStringList failures;
    QObject::connect(&mouse, &MouseWakeWatch::watchFailed, [&](const QString &m) { failures << "mouse " + m; });
    QObject::connect(&modifiers, &ModifierWatch::watchFailed, [&](const QString &m) { failures << "modifiers " + m; });
    QObject::connect(&motion, &PointerMotionWatch::watchFailed, [&](const QString &m) { failures << "motion " + m; });
    QObject::connect(&recorder, &KeyRecorderTap::tapFailed, [&](const QString &m) { failures << "recorder " + m; });
    X11KeyPoster poster(x.display());
    auto session = poster.openSession();
    ASSERT_TRUE(session->post(55, true, 0x100000).ok());

    x.killServer();
    ASSERT_TRUE(pumpUntil([&] { return failures.size() == 4; })) << failures.join('\n').toStdString();
    for (const QString &f : failures)
        EXPECT_FALSE(f.section(' ', 1).isEmpty());
    EXPECT_FALSE(mouse.isActive());
    EXPECT_FALSE(modifiers.isActive());
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(connection.isConnected());

    // The dead socket is no longer watched: the loop sleeps instead of draining it again.
    const quint64 drains = connection.drainCalls();
    pumpFor(300);
    EXPECT_LE(connection.drainCalls() - drains, 2u);

    // Everything else answers with "nothing" or an error value.
    EXPECT_EQ(session->post(8, true, 0x100000).code(), PlatformError::Code::ConnectionLost);
    session.reset(); // its release of the held key must not crash either
    EXPECT_FALSE(mouse.start(2).ok());
    EXPECT_FALSE(modifiers.start().ok());
    EXPECT_FALSE(recorder.start().ok());
    EXPECT_FALSE(mouse.replayClick().ok());
    EXPECT_TRUE(X11PointerState(x.display()).heldButtons().isEmpty());
    XdgApplicationCatalogue catalogue;
    EXPECT_FALSE(X11FrontApplicationProvider(catalogue, x.display()).frontmost().has_value());
    EXPECT_FALSE(X11SelectionReader(x.display()).read(1, 200).text.has_value());
    EXPECT_FALSE(X11TrustProbe(x.display()).isTrusted());
}

TEST_F(PlatformConnection, AConnectionTheServerCutOffIsOpenedAgainWhenWatchingStarts)
{
    X11InputConnection connection(x.display());
    X11MouseWakeWatch mouse(connection);
    X11ModifierWatch modifiers(connection);
    X11PointerMotionWatch motion(connection);
    ASSERT_TRUE(mouse.start(2).ok());
    ASSERT_TRUE(modifiers.start().ok());
    ASSERT_TRUE(motion.start().ok());
    QStringList failures;
    QObject::connect(&mouse, &MouseWakeWatch::watchFailed, [&](const QString &m) { failures << "mouse " + m; });
    QObject::connect(&modifiers, &ModifierWatch::watchFailed, [&](const QString &m) { failures << "modifiers " + m; });
    QObject::connect(&motion, &PointerMotionWatch::watchFailed, [&](const QString &m) { failures << "motion " + m; });

    // The desktop goes on; only our input connection is gone.
    ASSERT_TRUE(cutOffX11Client(connection.display(), x.display()));
    ASSERT_TRUE(pumpUntil([&] { return failures.size() == 3; })) << failures.join('\n').toStdString();
    EXPECT_FALSE(mouse.isActive());
    EXPECT_FALSE(modifiers.isActive());
    EXPECT_FALSE(motion.isActive());

    // Watching again opens a new connection, and the wake button is reported again.
    ASSERT_TRUE(motion.start().ok());
    ASSERT_TRUE(mouse.start(2).ok());
    ASSERT_TRUE(modifiers.start().ok());
    EXPECT_TRUE(connection.isConnected());
    int presses = 0;
    int moves = 0;
    QObject::connect(&mouse, &MouseWakeWatch::pressed, [&](QPointF) { ++presses; });
    QObject::connect(&motion, &PointerMotionWatch::moved, [&](QPointF) { ++moves; });
    // A relative move goes through the input devices (an absolute one only warps).
    ASSERT_TRUE(xdo({"mousemove", "300", "300", "mousemove_relative", "5", "7"}));
    EXPECT_TRUE(pumpUntil([&] { return moves > 0; })) << "no motion after the new connection";
    ASSERT_TRUE(xdo({"mousedown", "2", "mouseup", "2"}));
    EXPECT_TRUE(pumpUntil([&] { return presses == 1; })) << "no press after the new connection";
}

} // namespace
