#include <gtest/gtest.h>

#include <QStringList>

#include <thread>

#include "actions/ActionExecutor.h"
#include "actions/PlaybackControl.h"
#include "actions/ShortcutParser.h"

namespace {

// Records the posted key events and the pauses in one list, without waiting. It can
// cancel the playback when a given pause begins.
class RecordingPlayback : public PlaybackControl
{
public:
    QStringList log;
    int cancelAtSleep = -1; // index of the pause during which a cancel arrives
    int sleeps = 0;

    KeyEventPoster poster()
    {
        KeyEventPoster p;
        p.eventSource = [this](quint16 code, bool down, quint64 flags) {
            log << QStringLiteral("%1 %2 %3")
                       .arg(down ? QStringLiteral("down") : QStringLiteral("up"))
                       .arg(code)
                       .arg(flags, 0, 16);
            return true;
        };
        return p;
    }

    bool sleepMs(quint32 ms) override
    {
        if (isCancelled())
            return false;
        log << QStringLiteral("sleep %1").arg(ms);
        if (sleeps++ == cancelAtSleep)
            cancel();
        return !isCancelled();
    }
};

QStringList play(const QString &field, int cancelAtSleep = -1)
{
    RecordingPlayback playback;
    playback.cancelAtSleep = cancelAtSleep;
    KeyEventPoster poster = playback.poster();
    ActionExecutor::performShortcut(field, poster, playback);
    EXPECT_TRUE(poster.heldKeys.isEmpty());
    return playback.log;
}

const QStringList kClosingRelease = {"up 55 0", "up 56 0", "up 58 0", "up 59 0"};

QString macro(const QList<RecordedKeyStroke> &strokes)
{
    return *ShortcutParser::encodeMacro(strokes);
}

} // namespace

TEST(ExecutorPlayback, PostsExactSequences)
{
    const struct {
        const char *name;
        QString field;
        int cancelAtSleep;
        QStringList expected;
    } rows[] = {
        {"command shift z", QStringLiteral("cmd+shift+z"), -1,
         QStringList{"down 55 120000", "down 56 120000", "sleep 20", "down 6 120000",
                     "up 6 120000", "sleep 20", "up 56 0", "up 55 0"}
             + kClosingRelease},
        {"all four modifiers in table order", QStringLiteral("shift+ctrl+alt+cmd+a"), -1,
         QStringList{"down 55 1e0000", "down 56 1e0000", "down 58 1e0000", "down 59 1e0000",
                     "sleep 20", "down 0 1e0000", "up 0 1e0000", "sleep 20", "up 59 0",
                     "up 58 0", "up 56 0", "up 55 0"}
             + kClosingRelease},
        {"two shortcuts with one gap", QStringLiteral("cmd+c;cmd+v"), -1,
         QStringList{"down 55 100000", "sleep 20", "down 8 100000", "up 8 100000", "sleep 20",
                     "up 55 0", "sleep 80", "down 55 100000", "sleep 20", "down 9 100000",
                     "up 9 100000", "sleep 20", "up 55 0"}
             + kClosingRelease},
        {"key without modifiers", QStringLiteral("f5"), -1,
         QStringList{"sleep 20", "down 96 0", "up 96 0", "sleep 20"} + kClosingRelease},
        {"cancel while the modifiers are down", QStringLiteral("cmd+shift+z;cmd+c"), 0,
         QStringList{"down 55 120000", "down 56 120000", "sleep 20", "up 56 0", "up 55 0"}
             + kClosingRelease},
        {"cancel during the gap", QStringLiteral("cmd+c;cmd+v"), 2,
         QStringList{"down 55 100000", "sleep 20", "down 8 100000", "up 8 100000", "sleep 20",
                     "up 55 0", "sleep 80"}
             + kClosingRelease},
        {"empty field", QString(), -1, kClosingRelease},
        {"unknown key name", QStringLiteral("cmd+bogus"), -1, kClosingRelease},
        {"key code out of range", QStringLiteral("keycode:70000"), -1, kClosingRelease},
        {"broken macro text", QStringLiteral("seq:!!!"), -1, kClosingRelease},
        {"macro with default gap",
         macro({{55, true, 0x100000, 500}, {8, true, 0x100000, 0}, {8, false, 0x100000, 30},
                {55, false, 0, 0}}),
         -1,
         QStringList{"down 55 100000", "sleep 12", "down 8 100000", "sleep 30", "up 8 100000",
                     "sleep 12", "up 55 0"}
             + kClosingRelease},
        {"macro leaving a key down", macro({{0, true, 0, 0}}), -1,
         QStringList{"down 0 0", "up 0 0"} + kClosingRelease},
        {"macro cancelled in a pause releases what it holds",
         macro({{59, true, 0x40000, 0}, {0, true, 0x40000, 0}, {0, false, 0x40000, 50}}), 1,
         QStringList{"down 59 40000", "sleep 12", "down 0 40000", "sleep 50", "up 0 0", "up 59 0"}
             + kClosingRelease},
        {"macro delay of days is capped",
         macro({{0, true, 0, 0}, {0, false, 0, 4000000000u}}), -1,
         QStringList{"down 0 0", "sleep 120000", "up 0 0"} + kClosingRelease},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(play(row.field, row.cancelAtSleep), row.expected);
    }
}

TEST(ExecutorPlayback, CancelledBeforeStartPostsOnlyTheRelease)
{
    RecordingPlayback playback;
    playback.cancel();
    KeyEventPoster poster = playback.poster();
    ActionExecutor::performShortcut(QStringLiteral("cmd+c"), poster, playback);
    EXPECT_EQ(playback.log, kClosingRelease);
}

TEST(ExecutorPlayback, FailedEventStillCountsAsHeld)
{
    QStringList log;
    KeyEventPoster poster;
    poster.eventSource = [&](quint16 code, bool down, quint64) {
        log << QStringLiteral("%1%2").arg(down ? "+" : "-").arg(code);
        return code != 6; // this key is not on the keyboard
    };
    ActionExecutor::postKey(poster, 6, true, 0);
    ActionExecutor::postKey(poster, 7, true, 0);
    ActionExecutor::postKey(poster, 7, true, 0);
    EXPECT_EQ(poster.heldKeys, (QList<quint16>{6, 7, 7}));
    ActionExecutor::postKey(poster, 7, false, 0);
    EXPECT_EQ(poster.heldKeys, (QList<quint16>{6}));
    log.clear();
    ActionExecutor::releaseHeldKeys(poster);
    EXPECT_EQ(log, (QStringList{"-6", "-55", "-56", "-58", "-59"}));
    EXPECT_TRUE(poster.heldKeys.isEmpty());
}

TEST(ExecutorPlayback, RealPauseEndsAtCancel)
{
    PlaybackControl control;
    std::thread canceller([&] { control.cancel(); });
    // Would wait two minutes if the cancellation did not end it.
    EXPECT_FALSE(control.sleepMs(120000));
    canceller.join();
    EXPECT_FALSE(control.sleepMs(10));
}
