// Modifier state, posted keys and the recorder tap on a real X server.
#include "PlatformDesktop.h"

#include "model/ModifierFlags.h"
#include "platform/x11/X11InputConnection.h"
#include "platform/x11/X11KeyPoster.h"
#include "platform/x11/X11KeyRecorderTap.h"
#include "platform/x11/X11ModifierWatch.h"
#include "platform/x11/X11UserInputMonitor.h"

#include <QRegularExpression>

namespace {

using namespace ModifierFlags;

// Runs the modifier watch, key poster, recorder tap and user input monitor against a live X
// server. xdo() plays the user, and a probe window in front prints a line for what reaches it, so
// a test compares what our classes report with what another application gets. Signals are
// collected in local lists while pumpUntil() or pumpFor() runs. Key codes and flags are the stored
// ones, so Command shows up in the probe as ctrl and Control as meta.
class PlatformKeyboard : public PlatformDesktopTest
{
};

TEST_F(PlatformKeyboard, ModifierWatchReportsStoredFlagsAndNeverTypedKeys)
{
    const Probe probe = startProbe();
    X11InputConnection connection(x.display());
    X11ModifierWatch watch(connection);
    ASSERT_TRUE(watch.start().ok());
    // Keeps each report in order, so a test can wait for the latest value and also prove that none
    // came.
    QList<quint64> changes;
    QObject::connect(&watch, &ModifierWatch::flagsChanged, [&](quint64 f) { changes << f; });

    ASSERT_TRUE(xdo({"keydown", "ctrl", "keydown", "shift"}));
    // Waits for the last value, not for a number of reports: the two presses may first give
    // Command alone. The later waits can call last() unguarded because the list is no longer
    // empty.
    ASSERT_TRUE(pumpUntil([&] { return !changes.isEmpty() && changes.last() == (Command | Shift); }));
    EXPECT_EQ(watch.currentFlags(), Command | Shift);
    ASSERT_TRUE(xdo({"keyup", "shift", "keyup", "ctrl"}));
    ASSERT_TRUE(pumpUntil([&] { return changes.last() == 0; }));

    // Super is the stored Control flag, Alt the Option flag.
    ASSERT_TRUE(xdo({"keydown", "super", "keydown", "alt"}));
    ASSERT_TRUE(pumpUntil([&] { return changes.last() == (Control | Option); }));
    ASSERT_TRUE(xdo({"keyup", "alt", "keyup", "super"}));
    ASSERT_TRUE(pumpUntil([&] { return changes.last() == 0; }));

    // Typing plain keys changes no modifier: nothing is reported.
    changes.clear();
    ASSERT_TRUE(xdo({"type", "--delay", "5", "hello"}));
    // The word ends in o, so this line means that all of "hello" has been typed into the window.
    ASSERT_TRUE(probe.process->waitForLine([](const QString &l) { return l.startsWith("keyup O"); }, 15000));
    // A missing signal cannot be waited for, so a late report gets 100 ms to show up before the
    // list is checked.
    pumpFor(100);
    EXPECT_TRUE(changes.isEmpty());
    watch.stop();
    // Ctrl would give reports on a running watch, as it did above; after stop() the same key must
    // add none.
    ASSERT_TRUE(xdo({"keydown", "ctrl", "keyup", "ctrl"}));
    pumpFor(100);
    EXPECT_TRUE(changes.isEmpty());
}

struct PostCase
{
    const char *name;
    // The order matches the arguments of post(), so a stroke is unpacked straight into the call.
    QList<std::tuple<quint16, bool, quint64>> strokes; // key code, down, flags
    QString expected; // what the probe reports for the main key
};

// Shortcuts the way the player posts them (modifiers down, key down and up, modifiers up),
// a bare key code and a recorded macro (strokes carry their flags, no modifier strokes).
const PostCase kPostCases[] = {
    {"cmd+shift+z",
     {{55, true, Command | Shift}, {56, true, Command | Shift}, {6, true, Command | Shift}, {6, false, Command | Shift},
      {56, false, 0}, {55, false, 0}},
     "key Z ctrl,shift"},
    {"ctrl+a", {{59, true, Control}, {0, true, Control}, {0, false, Control}, {59, false, 0}}, "key A meta"},
    {"f5", {{96, true, 0}, {96, false, 0}}, "key F5 none"},
    {"keycode:105", {{105, true, 0}, {105, false, 0}}, "key F13 none"},
    {"macro cmd+c", {{8, true, Command}, {8, false, Command}}, "key C ctrl"},
};

// Posts each case twice, first with no key held and then with the user holding Alt, and expects
// the same probe line both times.
TEST_F(PlatformKeyboard, PostedKeysArriveWithExactlyTheirModifiersAndNothingStaysDown)
{
    const Probe probe = startProbe();
    X11InputConnection connection(x.display());
    // This watch is not started: only currentFlags() is asked, and no signal is awaited.
    X11ModifierWatch modifiers(connection);
    X11KeyPoster poster(x.display());
    ASSERT_TRUE(poster.availability().ok());
    for (bool userHoldsAlt : {false, true}) {
        for (const PostCase &c : kPostCases) {
            SCOPED_TRACE(std::string(c.name) + (userHoldsAlt ? " while Alt is held" : ""));
            if (userHoldsAlt) {
                ASSERT_TRUE(xdo({"keydown", "alt"}));
            }
            {
                // The block ends the session before the probe is read, so the checks below see the
                // state that a finished shortcut leaves behind.
                auto session = poster.openSession();
                for (const auto &[code, down, flags] : c.strokes)
                    ASSERT_TRUE(session->post(code, down, flags).ok());
                // The macro case has no modifier strokes of its own, only Command in the flags of
                // C; after this call no case may leave a key held.
                session->releaseAll();
                EXPECT_TRUE(session->heldKeys().isEmpty());
            }
            QString line;
            // The space after "key" matters: without it a "keyup" line would match too.
            ASSERT_TRUE(probe.process->waitForLine([](const QString &l) { return l.startsWith("key "); }, 15000, &line));
            EXPECT_EQ(line, c.expected); // the held Alt never merges in
            // Checked before the user's Alt is let go below, so in the second round zero also
            // means that the session left Alt up instead of pressing it again.
            EXPECT_EQ(modifiers.currentFlags() & Mask, 0u);
            if (userHoldsAlt) {
                ASSERT_TRUE(xdo({"keyup", "alt"}));
            }
        }
    }
}

// Presses Command and C, then drops the session with both still down. No key is released
// explicitly, so the key-up that the probe prints can only come from the session's end.
TEST_F(PlatformKeyboard, ASessionEndedMidwayReleasesWhatItPressed)
{
    const Probe probe = startProbe();
    X11InputConnection connection(x.display());
    X11ModifierWatch modifiers(connection);
    X11KeyPoster poster(x.display());
    {
        auto session = poster.openSession();
        ASSERT_TRUE(session->post(55, true, Command).ok());
        ASSERT_TRUE(session->post(8, true, Command).ok());
        // The comparison minds the order: keys are listed as they were pressed, 55 before 8.
        EXPECT_EQ(session->heldKeys(), (QList<quint16>{55, 8}));
        EXPECT_EQ(modifiers.currentFlags() & Mask, Command);
        // Cancelled here: the session goes away without its key-ups.
    }
    ASSERT_TRUE(probe.process->waitForLine([](const QString &l) { return l == "keyup C"; }, 15000));
    EXPECT_EQ(modifiers.currentFlags() & Mask, 0u);
    // One press line in the whole output: letting go of the keys must not type C again.
    EXPECT_EQ(probe.process->lines().filter("key C ctrl").size(), 1);
}

// A refusal comes back as a result code for the caller to check, and the session stays usable for
// the next code.
TEST_F(PlatformKeyboard, KeysWithoutACounterpartAreRefusedAsValues)
{
    X11KeyPoster poster(x.display());
    auto session = poster.openSession();
    for (quint16 code : {63, 10, 500, 65535}) {
        SCOPED_TRACE(code);
        const PlatformResult r = session->post(code, true, 0);
        EXPECT_EQ(r.code(), PlatformError::Code::KeyNotOnKeyboard);
    }
    // A refused press must not be counted as held, or the session would later release a key it
    // never pressed.
    EXPECT_TRUE(session->heldKeys().isEmpty());
}

TEST_F(PlatformKeyboard, RecorderTakesKeysWithTheirFlagsOnlyWhileRecording)
{
    const Probe probe = startProbe();
    X11InputConnection connection(x.display());
    X11KeyRecorderTap tap(connection);
    QList<std::tuple<quint16, bool, quint64>> strokes;
    QObject::connect(&tap, &KeyRecorderTap::keyEvent, [&](quint16 k, bool d, quint64 f) { strokes.append({k, d, f}); });

    ASSERT_TRUE(tap.start().ok());
    ASSERT_TRUE(xdo({"keydown", "ctrl", "keydown", "c", "keyup", "c", "keyup", "ctrl", "key", "F5"}));
    // Four strokes are due: C down and up, F5 down and up. Ctrl's own two are left out and show
    // only as Command in the flags of C.
    ASSERT_TRUE(pumpUntil([&] { return strokes.size() >= 4; }));
    const QList<std::tuple<quint16, bool, quint64>> expected{
        {8, true, Command}, {8, false, Command}, {96, true, 0}, {96, false, 0}};
    EXPECT_EQ(strokes, expected); // no stroke of the Ctrl key itself
    tap.stop();

    // The keys did not reach the window in front; after the stop they do again, unrecorded.
    ASSERT_TRUE(xdo({"key", "x"}));
    ASSERT_TRUE(probe.process->waitForLine([](const QString &l) { return l.startsWith("key "); }, 15000));
    // Looks at all lines since the probe started, so a leaked Ctrl+C or F5 from the recording
    // would show up here beside X.
    EXPECT_EQ(probe.process->lines().filter(QRegularExpression("^key ")), QStringList{"key X none"});
    pumpFor(50);
    // Still the four from before the stop: X reached the window and was not recorded.
    EXPECT_EQ(strokes.size(), 4);
}

// Checks both sides: keys from our poster must leave hasInput() false, and each kind of user
// action must turn it true.
TEST_F(PlatformKeyboard, UserInputMonitorSeesTheUserButNotOurOwnKeys)
{
    const Probe probe = startProbe();
    X11InputConnection connection(x.display());
    X11UserInputMonitor monitor(connection);
    X11KeyPoster poster(x.display());
    ASSERT_TRUE(monitor.start().ok());
    {
        auto session = poster.openSession();
        session->post(55, true, Command);
        session->post(8, true, Command);
        session->post(8, false, Command);
        session->post(55, false, 0);
    }
    // Proves that the posted keys went through the server and reached the window; without this
    // wait hasInput() could be false just because nothing had happened yet.
    ASSERT_TRUE(probe.process->waitForLine([](const QString &l) { return l == "keyup C"; }, 15000));
    pumpFor(100);
    EXPECT_FALSE(monitor.hasInput());
    const struct
    {
        const char *what;
        QStringList xdotool;
    } userActions[] = {
        {"key", {"key", "a"}},
        {"modifier", {"key", "shift"}},
        {"click", {"click", "3"}},
        {"scroll", {"click", "5"}},
    };
    for (const auto &a : userActions) {
        SCOPED_TRACE(a.what);
        // hasInput() is to answer for this action alone, so the monitor is started again before
        // each one, with no stop() between.
        ASSERT_TRUE(monitor.start().ok());
        ASSERT_TRUE(xdo(a.xdotool));
        EXPECT_TRUE(pumpUntil([&] { return monitor.hasInput(); }));
    }
    monitor.stop();
}

} // namespace
