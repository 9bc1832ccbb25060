/*
 * Drives a shortcut recorder with a fake key tap, a clock set by hand and lists that log its
 * calls. Strokes reach it by two paths: from the tap, or from key events in the program's own
 * windows when the tap is missing or lost. Toggling off or reaching the ten-second limit delivers
 * the strokes as one macro, while stop() ends the recording without delivery. The last test builds
 * a recorder with its default environment instead.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include "actions/ShortcutParser.h"
#include "actions/ShortcutRecorder.h"
#include "fakes/FakeKeyRecorderTap.h"

namespace {

// The flag the recorder is expected to store for Qt::ControlModifier in the window tests below.
constexpr quint64 Cmd = 0x100000;

// Declaration order matters: environment() hands out the address of tap and lambdas that use the
// other members through this, so recorder comes after them and is destroyed before them. For the
// same reason a Rig must not be copied or moved.
struct Rig
{
    FakeKeyRecorderTap tap;
    bool trusted = true;
    double clock = 1000.0;
    QStringList menu;
    QStringList delivered;
    ShortcutRecorder recorder{environment()};

    Rig() { recorder.onCaptured = [this](const QString &macro) { delivered << macro; }; }

    ShortcutRecorder::Environment environment()
    {
        ShortcutRecorder::Environment env;
        env.tap = &tap;
        env.isTrusted = [this] { return trusted; };
        env.now = [this] { return clock; };
        env.suspendMainMenu = [this] { menu << QStringLiteral("suspend"); };
        env.restoreMainMenu = [this] { menu << QStringLiteral("restore"); };
        // A short tick lets the recorder notice a changed clock quickly. The seconds it counts
        // come from clock, not from the number of ticks.
        env.tickMs = 5;
        return env;
    }

    QList<RecordedKeyStroke> deliveredStrokes() const
    {
        // No delivery, several deliveries and an undecodable macro all give an empty list, so a
        // match with a non-empty expectation also proves that there was exactly one delivery.
        if (delivered.size() != 1)
            return {};
        return ShortcutParser::decodeMacro(delivered.first()).value_or(QList<RecordedKeyStroke>{});
    }
};

} // namespace

TEST(Recorder, TapStrokesWithDelaysAreDeliveredOnToggle)
{
    Rig rig;
    rig.recorder.toggle();
    EXPECT_TRUE(rig.recorder.isRecording());
    EXPECT_TRUE(rig.recorder.isUsingTap());
    EXPECT_EQ(rig.recorder.recordingSecondsRemaining(), 10);
    EXPECT_EQ(rig.menu, QStringList{QStringLiteral("suspend")});

    rig.tap.type(8, true, Cmd);      // first stroke: delay 0
    rig.clock += 0.3004;
    rig.tap.type(8, false, Cmd);     // 300 ms, truncated
    rig.clock -= 5.0;
    rig.tap.type(0, true, 0);        // the clock went back: 0
    // An hour is 3,600,000 ms, stored as 120000. It is also far past the ten-second limit, but no
    // event loop runs in this test, so no timer can end the recording before the toggle.
    rig.clock += 3600.0;
    rig.tap.type(0, false, 0);       // capped at two minutes
    rig.recorder.toggle();

    EXPECT_FALSE(rig.recorder.isRecording());
    EXPECT_FALSE(rig.tap.isRecording());
    EXPECT_EQ(rig.recorder.recordingSecondsRemaining(), 0);
    EXPECT_EQ(rig.menu, (QStringList{QStringLiteral("suspend"), QStringLiteral("restore")}));
    const QList<RecordedKeyStroke> expected = {
        {8, true, Cmd, 0}, {8, false, Cmd, 300}, {0, true, 0, 0}, {0, false, 0, 120000}};
    EXPECT_EQ(rig.deliveredStrokes(), expected);
    // The strokes stay readable after the recording has ended; the next start() clears them.
    EXPECT_EQ(rig.recorder.capturedStrokes(), expected);

    // Keys after the recording are not taken.
    rig.tap.type(1, true, 0);
    EXPECT_FALSE(rig.recorder.recordStroke(1, true, 0));
    EXPECT_EQ(rig.recorder.capturedStrokes().size(), 4);
}

TEST(Recorder, NothingIsDeliveredWithoutStrokesOrOnStop)
{
    Rig rig;
    rig.recorder.toggle();
    // Toggling off without strokes does not call onCaptured at all, not even with an empty macro.
    rig.recorder.toggle();
    EXPECT_TRUE(rig.delivered.isEmpty());

    rig.recorder.start();
    rig.tap.type(8, true, Cmd);
    rig.recorder.stop();
    rig.recorder.stop(); // safe again
    EXPECT_TRUE(rig.delivered.isEmpty());
    // One stop for each of the two recordings: the second stop() found nothing running and did not
    // reach the tap.
    EXPECT_EQ(rig.tap.stopCount, 2);
    EXPECT_FALSE(rig.tap.isRecording());
    EXPECT_EQ(rig.menu.count(QStringLiteral("suspend")), rig.menu.count(QStringLiteral("restore")));

    // A new start begins with a stop and an empty recording.
    rig.recorder.start();
    rig.recorder.start();
    // The first toggle, the start before the two stops, and the two starts just above. The last
    // one restarts a running recording instead of being ignored.
    EXPECT_EQ(rig.tap.startCount, 4);
    EXPECT_TRUE(rig.recorder.capturedStrokes().isEmpty());
    rig.recorder.stop();
}

// The countdown follows the clock a second at a time; at ten seconds the recording ends
// and is delivered.
TEST(Recorder, TimeLimitEndsAndDelivers)
{
    Rig rig;
    QList<int> countdown;
    // The list must end up as 10 down to 0 without repeats, so the signal may come only when the
    // shown second changes, not on each tick.
    QObject::connect(&rig.recorder, &ShortcutRecorder::recordingSecondsRemainingChanged,
                     [&] { countdown << rig.recorder.recordingSecondsRemaining(); });
    rig.recorder.start();
    rig.tap.type(49, true, 0);
    for (int left = 9; left >= 1; --left) {
        // One second at a time, waiting until the recorder has seen it; a bigger jump could skip
        // values the countdown list expects.
        rig.clock += 1.0;
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.recorder.recordingSecondsRemaining() == left; }, 5000)) << left;
    }
    rig.clock += 1.0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.recorder.isRecording(); }, 5000));
    EXPECT_TRUE(rig.recorder.didHitRecordingTimeLimit());
    // Only the key press was typed: the limit delivers what is there and adds no release of its
    // own.
    EXPECT_EQ(rig.deliveredStrokes(), (QList<RecordedKeyStroke>{{49, true, 0, 0}}));
    EXPECT_EQ(countdown, (QList<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));

    rig.recorder.start();
    EXPECT_FALSE(rig.recorder.didHitRecordingTimeLimit());
    rig.recorder.stop();
    // A stopped recording's clock is read no more: it never ends a later state.
    rig.clock += 60.0;
    // Long enough for many 5 ms ticks, so a timer left running would get to see the 60 seconds.
    QTest::qWait(80);
    EXPECT_FALSE(rig.recorder.didHitRecordingTimeLimit());
    EXPECT_EQ(rig.delivered.size(), 1);
}

TEST(Recorder, WithoutTapKeysTypedIntoTheProgramAreRecorded)
{
    const struct {
        const char *name;
        bool trusted;
        bool tapFails;
    } rows[] = {
        {"not trusted", false, false},
        {"tap cannot start", true, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig;
        rig.trusted = row.trusted;
        if (row.tapFails)
            rig.tap.startResult = PlatformResult::failure(PlatformError::Code::GrabFailed, "busy");
        QWindow window;
        window.show();
        int keysSeenByWindow = 0;
        // Stands for the key's target: it counts the presses that get past the recorder and
        // returns false so that the window still handles them.
        struct Counter : QObject
        {
            int *count;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::KeyPress)
                    ++*count;
                return false;
            }
        } counter;
        counter.count = &keysSeenByWindow;
        window.installEventFilter(&counter);

        rig.recorder.start();
        EXPECT_FALSE(rig.recorder.isUsingTap());
        QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(&window, Qt::Key_Return, Qt::ShiftModifier | Qt::MetaModifier);
        rig.recorder.toggle();

        // Each click is a press and a release with the same modifiers: C becomes key code 8 and
        // Return 36. The clock never moves, so the delays are 0.
        const QList<RecordedKeyStroke> expected = {
            {8, true, Cmd, 0}, {8, false, Cmd, 0}, {36, true, 0x60000, 0}, {36, false, 0x60000, 0}};
        EXPECT_EQ(rig.deliveredStrokes(), expected);
        EXPECT_EQ(keysSeenByWindow, 0); // the keys did not reach their target

        // Not recording: keys pass again.
        QTest::keyClick(&window, Qt::Key_A);
        EXPECT_EQ(keysSeenByWindow, 1);
    }
}

TEST(Recorder, WithTapProgramKeysAreSwallowedNotRecordedTwice)
{
    Rig rig;
    QWindow window;
    window.show();
    rig.recorder.start();
    ASSERT_TRUE(rig.recorder.isUsingTap());
    // The fake tap reports nothing for this click, so a stroke found now could only have come from
    // the window path.
    QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(rig.recorder.capturedStrokes().isEmpty());

    // The tap dies: keys typed into the program still count.
    rig.tap.loseConnection(QStringLiteral("gone"));
    QTest::keyClick(&window, Qt::Key_X);
    // The press and release of X only; the click swallowed earlier is not added afterwards.
    EXPECT_EQ(rig.recorder.capturedStrokes().size(), 2);
    rig.recorder.stop();
}

TEST(Recorder, DesktopRecorderWithoutADisplayRecordsInProgramKeys)
{
    // The shortcut editor makes its recorder this way; in a session without an X
    // display the tap cannot start and the recorder falls back quietly.
    const QByteArray display = qgetenv("DISPLAY");
    // This changes the whole process. The inner block makes sure that the recorder is gone before
    // the variable is put back.
    qunsetenv("DISPLAY");
    {
        ShortcutRecorder recorder;
        QString delivered;
        recorder.onCaptured = [&](const QString &macro) { delivered = macro; };
        recorder.start();
        EXPECT_TRUE(recorder.isRecording());
        EXPECT_FALSE(recorder.isUsingTap());
        QWindow window;
        window.show();
        QTest::keyClick(&window, Qt::Key_F5);
        recorder.toggle();
        EXPECT_EQ(ShortcutParser::decodeMacro(delivered).value_or(QList<RecordedKeyStroke>{}).size(), 2);
    }
    // A variable that was unset stays unset. The block above uses EXPECT only, as a failing ASSERT
    // would return early and skip this.
    if (!display.isNull())
        qputenv("DISPLAY", display);
}
