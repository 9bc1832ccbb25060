// Shortcut and macro playback, recording and pasting of the action services on a real X
// server, against a window of another process (the probe) that reports what it gets.
#include "PlatformDesktop.h"

#include "actions/ActionExecutor.h"
#include "actions/PlaybackControl.h"
#include "actions/ShortcutExecutionService.h"
#include "actions/ShortcutParser.h"
#include "actions/ShortcutRecorder.h"
#include "model/ModifierFlags.h"
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/X11InputConnection.h"
#include "platform/x11/X11KeyPoster.h"
#include "platform/x11/X11KeyRecorderTap.h"
#include "platform/x11/X11ModifierWatch.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>

namespace {

// Plays a field the way a shortcut action does, on this thread, with one session.
void play(X11KeyPoster &poster, const QString &field)
{
    // One session carries the whole field. The lambda holds a shared_ptr to it, so the session
    // lives as long as any copy of eventSource. A failed post is passed on as false.
    std::shared_ptr<KeyPostSession> session = poster.openSession();
    KeyEventPoster keys;
    keys.eventSource = [session](quint16 code, bool down, quint64 flags) {
        return session->post(code, down, flags).ok();
    };
    // Nothing cancels this control, so the field plays to its end.
    PlaybackControl control;
    ActionExecutor::performShortcut(field, keys, control);
}

// Compares what the probe saw as short lists of lines. Tests note the number of lines before they
// act and pass it as `from`, so that earlier input does not count.
class ActionsKeys : public PlatformDesktopTest
{
protected:
    // Presses of keys (with the modifiers held) and releases of letters, digits and function
    // keys, as the probe reports them, from line `from` on.
    static QStringList keyLines(const Probe &p, qsizetype from = 0)
    {
        // The pattern takes "keyup Z" and "keyup F5" but no longer key names, so releases of
        // modifiers, whose order is of no interest here, stay out of the comparison.
        static const QRegularExpression plainRelease(QStringLiteral("^keyup ([A-Z0-9]|F[0-9]+)$"));
        QStringList out;
        const QStringList &lines = p.process->lines();
        for (qsizetype i = from; i < lines.size(); ++i)
            if (lines[i].startsWith(QLatin1String("key ")) || plainRelease.match(lines[i]).hasMatch())
                out << lines[i];
        return out;
    }
};

} // namespace

TEST_F(ActionsKeys, FieldsPlayAsTheirKeysIntoTheFocusedWindow)
{
    const Probe probe = startProbe({QStringLiteral("--title"), QStringLiteral("editor")});
    ASSERT_TRUE(probe.process);
    X11KeyPoster poster(x.display());
    X11InputConnection connection(x.display());
    // Watches the modifiers apart from the probe, to show after each row that playback left none
    // of them down.
    X11ModifierWatch modifiers(connection);
    ASSERT_TRUE(modifiers.start().ok());

    // A stroke is key code, down or up, flags, and the pause in milliseconds before it. This one
    // presses code 8 with 0x100000, lets it go 40 ms later, and presses code 7 without modifiers
    // after another 120 ms; the probe should see Ctrl+C, then a plain X.
    const QString macro = *ShortcutParser::encodeMacro(
        {{8, true, 0x100000, 0}, {8, false, 0x100000, 40}, {7, true, 0, 120}, {7, false, 0, 0}});
    // In the fields cmd arrives as ctrl, opt as alt and ctrl as meta. The rows with an empty list
    // hold input without a playable piece, which must send nothing.
    const struct {
        const char *name;
        QString field;
        QStringList userHolds; // xdotool key names held while it plays
        QStringList expected;
    } rows[] = {
        {"combination", QStringLiteral("cmd+shift+z"), {}, {"key Z ctrl,shift", "keyup Z"}},
        {"while the user still holds the wake modifiers", QStringLiteral("cmd+shift+z"),
         {"super", "shift"}, {"key Z ctrl,shift", "keyup Z"}},
        {"list in order", QStringLiteral("cmd+a; f5 ;opt+x"), {},
         {"key A ctrl", "keyup A", "key F5 none", "keyup F5", "key X alt", "keyup X"}},
        {"key code", QStringLiteral("ctrl+keycode:96"), {}, {"key F5 meta", "keyup F5"}},
        {"recorded macro", macro, {}, {"key C ctrl", "keyup C", "key X none", "keyup X"}},
        {"nothing valid", QStringLiteral("cmd+bogus; keycode:70000 ;;"), {}, {}},
        {"broken macro", QStringLiteral("seq:e30"), {}, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const qsizetype from = probe.process->lines().size();
        // The row that holds Super and Shift expects the same "ctrl,shift" as the one without: the
        // held Super must not show in the played combination.
        for (const QString &key : row.userHolds)
            ASSERT_TRUE(xdo({QStringLiteral("keydown"), key}));
        play(poster, row.field);
        for (const QString &key : row.userHolds)
            ASSERT_TRUE(xdo({QStringLiteral("keyup"), key}));
        // The keys pass through the server to another process, so the probe has to catch up before
        // its lines are compared. Without this, a row that expects nothing could pass too early.
        ASSERT_TRUE(syncWithProbe(probe));
        EXPECT_EQ(keyLines(probe, from), row.expected);
        // Waits instead of looking once, as the last releases may reach the watch a little later.
        EXPECT_TRUE(pumpUntil([&] { return (modifiers.currentFlags() & ModifierFlags::Mask) == 0; }))
            << "a modifier stayed down";
    }
}

TEST_F(ActionsKeys, CancelledMacroReleasesItsKeyAndPlaysNoMore)
{
    const Probe probe = startProbe({QStringLiteral("--title"), QStringLiteral("editor")});
    ASSERT_TRUE(probe.process);
    X11KeyPoster poster(x.display());
    // The player uses the control that the service hands it, which is how cancel(id) reaches a
    // playback under way. The poster is declared before the service, so it is still there when the
    // service is destroyed.
    ShortcutExecutionService service([&poster](const QString &field, PlaybackControl &control) {
        std::shared_ptr<KeyPostSession> session = poster.openSession();
        KeyEventPoster keys;
        keys.eventSource = [session](quint16 code, bool down, quint64 flags) {
            return session->post(code, down, flags).ok();
        };
        ActionExecutor::performShortcut(field, keys, control);
    });
    // Shift+x goes down; only after 2.5 s would y come and both go up.
    const QString macro = *ShortcutParser::encodeMacro(
        {{56, true, 0x20000, 0}, {7, true, 0x20000, 0}, {16, true, 0x20000, 2500}, {16, false, 0x20000, 0},
         {7, false, 0x20000, 0}, {56, false, 0, 0}});
    const QUuid id = QUuid::createUuid();
    const qsizetype from = probe.process->lines().size();
    service.run(id, macro);
    // Cancelling only after the press of x has been seen puts the cancel inside the 2.5 s pause
    // before y.
    ASSERT_TRUE(probe.process->waitForLine([](const QString &l) { return l == "key X shift"; }, 15000));
    service.cancel(id);
    // The service drops the run at once, while the release of x may still be on its way; the next
    // line waits for it.
    EXPECT_FALSE(service.isRunning(id));
    ASSERT_TRUE(probe.process->waitForLine([](const QString &l) { return l == "keyup X"; }, 15000));
    pumpFor(3000); // longer than the macro's own pause
    ASSERT_TRUE(xdo({QStringLiteral("key"), QStringLiteral("q")}));
    ASSERT_TRUE(probe.process->waitForLine([](const QString &l) { return l == "keyup Q"; }, 15000));
    // The y never came, and nothing stayed down: the plain q arrives without Shift. (The
    // held x may repeat while it is down: the server's auto-repeat.)
    QStringList keys = keyLines(probe, from);
    // Repeated presses of the held x fold into the first one, and the order of first appearance is
    // kept.
    keys.removeDuplicates();
    EXPECT_EQ(keys, (QStringList{"key X shift", "keyup X", "key Q none", "keyup Q"}));
}

TEST_F(ActionsKeys, MacroRecordedHerePlaysBackTheSameKeys)
{
    const Probe probe = startProbe({QStringLiteral("--title"), QStringLiteral("editor")});
    ASSERT_TRUE(probe.process);
    X11InputConnection connection(x.display());
    X11KeyRecorderTap tap(connection);
    // The environment supplies the tap and a fixed yes from isTrusted, so the recorder can take
    // its keys from the tap; isUsingTap() confirms below that it does.
    ShortcutRecorder::Environment env;
    env.tap = &tap;
    env.isTrusted = [] { return true; };
    ShortcutRecorder recorder(env);
    QString recorded;
    recorder.onCaptured = [&](const QString &macro) { recorded = macro; };

    recorder.toggle();
    ASSERT_TRUE(recorder.isUsingTap());
    const qsizetype from = probe.process->lines().size();
    ASSERT_TRUE(xdo({QStringLiteral("keydown"), QStringLiteral("ctrl"), QStringLiteral("key"), QStringLiteral("c"),
                     QStringLiteral("keyup"), QStringLiteral("ctrl")}));
    // This pause should come back as the delay of the third stroke. The check further down asks
    // for only 100 ms, which leaves room for timing differences.
    QThread::msleep(150);
    ASSERT_TRUE(xdo({QStringLiteral("key"), QStringLiteral("F5")}));
    // Four strokes are c down, c up, F5 down and F5 up. Ctrl is not a stroke of its own; it
    // appears as the flag 0x100000 on both strokes of c.
    ASSERT_TRUE(pumpUntil([&] { return recorder.capturedStrokes().size() >= 4; }));
    // The second toggle ends the recording. `recorded` is decoded right after it, so onCaptured
    // has to have run by the time toggle() returns.
    recorder.toggle();

    const auto strokes = ShortcutParser::decodeMacro(recorded);
    ASSERT_TRUE(strokes);
    ASSERT_EQ(strokes->size(), 4);
    const QList<QPair<quint16, quint64>> keys = {{8, 0x100000}, {8, 0x100000}, {96, 0}, {96, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ((*strokes)[i].keyCode, keys[i].first) << i;
        EXPECT_EQ((*strokes)[i].flags & ModifierFlags::Mask, keys[i].second) << i;
        // Strokes alternate, with presses at even indexes and releases at odd ones.
        EXPECT_EQ((*strokes)[i].keyDown, i % 2 == 0) << i;
    }
    EXPECT_EQ(strokes->first().delayMs, 0u);
    EXPECT_GE((*strokes)[2].delayMs, 100u); // the pause before F5 was kept
    std::printf("recorded: %s\n", qPrintable(ShortcutParser::macroDescription(*strokes)));
    // The recorded keys did not reach the window.
    ASSERT_TRUE(syncWithProbe(probe));
    EXPECT_EQ(keyLines(probe, from), QStringList{});

    X11KeyPoster poster(x.display());
    play(poster, recorded);
    ASSERT_TRUE(syncWithProbe(probe));
    // `from` can be used again, because the check above showed that the recording added no key
    // lines.
    EXPECT_EQ(keyLines(probe, from), (QStringList{"key C ctrl", "keyup C", "key F5 none", "keyup F5"}));
}

namespace {

// Pastes its arguments (Base64 texts) into the focused window with the paste action,
// `gapMs` apart, then reports each restore of the earlier clipboard.
int pasteAction(int argc, char **argv, const QStringList &args)
{
    QApplication app(argc, argv);
    X11Clipboard clipboard;
    X11KeyPoster poster;
    ActionExecutor::Services s;
    s.keyPoster = &poster;
    s.clipboard = &clipboard;
    ActionExecutor executor(s);
    // The first argument is the gap and the rest are texts: "100" with two texts pastes at 0 and
    // at 100 ms.
    const int gapMs = args.value(0).toInt();
    const QStringList texts = args.mid(1);
    QObject::connect(&clipboard, &Clipboard::restoreDone, &app, [](bool restored) {
        std::printf("restored %d\n", restored ? 1 : 0);
        // Output to a pipe is buffered in blocks, so without the flush the test would wait for a
        // line that is still held in this process.
        std::fflush(stdout);
    });
    for (int i = 0; i < texts.size(); ++i) {
        // The timers fire only once exec() runs. Each lambda has its own copy of the text, while
        // the executor outlives the loop and is taken by reference.
        QTimer::singleShot(i * gapMs, &app, [&executor, text = texts[i]] {
            executor.pasteText(QString::fromUtf8(QByteArray::fromBase64(text.toLatin1())));
            std::printf("pasted\n");
            std::fflush(stdout);
        });
    }
    // Nothing here ends the loop; the test stops the process when it has read the clipboard.
    return app.exec();
}

// The test starts this helper by the same name through helperArguments(), so the two have to
// match.
KV_TEST_HELPER(actions_paste, pasteAction);

QString b64(const QString &text)
{
    // Base64 turns any text, Chinese and line breaks included, into one plain ASCII argument.
    return QString::fromLatin1(text.toUtf8().toBase64());
}

} // namespace

TEST_F(ActionsKeys, PastedTextsArriveAndTheEarlierClipboardComesBack)
{
    const QString earlier = QString::fromUtf8("earlier 早先的内容");
    const struct {
        const char *name;
        QStringList texts;
        int gapMs;
    } rows[] = {
        {"one paste, Chinese included", {QString::fromUtf8("你好，Kestavon ✓ 粘贴")}, 0},
        {"two pastes 100 ms apart", {QStringLiteral("first"), QString::fromUtf8("第二")}, 100},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // On X11 the clipboard's content is served by the program that owns it, so the earlier
        // text needs a living process behind it.
        const Probe owner = startProbe({QStringLiteral("--own-clipboard"), earlier, QStringLiteral("--title"),
                                        QStringLiteral("owner")});
        const Probe target = startProbe({QStringLiteral("--title"), QStringLiteral("editor")});
        ASSERT_TRUE(owner.process && target.process);
        QStringList args{QString::number(row.gapMs)};
        for (const QString &t : row.texts)
            args << b64(t);
        kvtest::ChildProcess *driver = x.spawn(kvtest::helperProgram(),
                                               kvtest::helperArguments(QStringLiteral("actions_paste"), args));
        ASSERT_TRUE(driver);
        // Each Ctrl+V arrives; the target reads the clipboard when it handles it, so a
        // second paste that follows quickly may already be what the first one reads.
        QString line;
        for (qsizetype i = 0; i < row.texts.size(); ++i) {
            ASSERT_TRUE(target.process->waitForLine(
                [](const QString &l) { return l.startsWith(QLatin1String("paste ")); }, 15000, &line));
            EXPECT_TRUE(row.texts.contains(QString::fromUtf8(QByteArray::fromBase64(line.mid(6).toLatin1()))));
        }
        // mid(6) cuts off "paste ". Whatever the first paste read, the last one has to deliver the
        // last text.
        EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(line.mid(6).toLatin1())), row.texts.last());
        // Every paste's restore has reported; the last one put the earlier content back.
        for (qsizetype i = 0; i < row.texts.size(); ++i)
            ASSERT_TRUE(driver->waitForLine([](const QString &l) { return l.startsWith(QLatin1String("restored ")); },
                                            15000));
        // Only the final report has to be 1; an earlier restore may report 0 when another paste
        // follows it.
        EXPECT_EQ(driver->lines().filter(QStringLiteral("restored")).last(), QStringLiteral("restored 1"));
        QString now;
        // xclip reads as an outside program would. The processes stop only afterwards, because a
        // selection is lost when its owner exits, and the driver may own it after the restore.
        ASSERT_EQ(x.run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                   QStringLiteral("clipboard")},
                        10000, &now),
                  0);
        EXPECT_EQ(now.trimmed(), earlier);
        driver->stop();
        target.process->stop();
        owner.process->stop();
    }
}
