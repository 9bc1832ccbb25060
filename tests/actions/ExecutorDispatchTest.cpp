/*
 * Checks how ActionExecutor carries out each kind of action and how it pastes text, with fakes for
 * keys, clipboard and trust. Rig wires an executor to these fakes and records what it asks for:
 * calls in order, shortcut fields played and pauses with the number of keys posted so far. execute
 * leaves part of its work to the event loop, so those tests call settle before reading the lists.
 * The paste tests call pasteText directly and run the pending restore by hand, which lets them act
 * between a paste and its restore.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include "actions/ActionExecutor.h"
#include "actions/PlaybackControl.h"
#include "actions/ShortcutExecutionService.h"
#include "fakes/FakeClipboard.h"
#include "fakes/FakeKeyPoster.h"
#include "fakes/FakeTrustProbe.h"
#include "model/ActionItem.h"

namespace {

// The executor holds pointers to the members and the callbacks capture this, so a Rig must stay
// where it was built. The executor is declared last because services() takes the addresses of the
// members above it.
struct Rig
{
    FakeKeyPoster keys;
    FakeClipboard clipboard;
    FakeTrustProbe trust;
    QStringList played; // fields handed to the playback
    ShortcutExecutionService shortcuts{[this](const QString &field, PlaybackControl &) {
        // Queued to the application object, so the list is only changed in the application's
        // thread, while its events are processed.
        QMetaObject::invokeMethod(qApp, [this, field] { played << field; }, Qt::QueuedConnection);
    }};
    QStringList calls; // everything else, in order
    QStringList pauses;
    ActionExecutor executor{services()};

    ActionExecutor::Services services()
    {
        ActionExecutor::Services s;
        s.keyPoster = &keys;
        s.clipboard = &clipboard;
        s.trust = &trust;
        s.shortcuts = &shortcuts;
        s.quickOpen = [this](const ActionItem &item) { calls << "open " + item.label; };
        s.runMacShortcut = [this](const QString &name) { calls << "mac " + name; };
        s.countUse = [this](const QString &key) { calls << "count " + key; };
        s.requestTrust = [this] { calls << QStringLiteral("trust request"); };
        // Records instead of sleeping: "20 after 1 keys" means a pause of 20 ms asked for once one
        // key event had been posted.
        s.pause = [this](quint32 ms) {
            pauses << QStringLiteral("%1 after %2 keys").arg(ms).arg(keys.posted().size());
        };
        return s;
    }

    // The first pass runs what execute queued, the wait lets a started playback finish, and the
    // last pass delivers the entries that the playback queued for played. Without it the played
    // list could still be empty.
    void settle()
    {
        QCoreApplication::processEvents();
        EXPECT_TRUE(QTest::qWaitFor([this] { return shortcuts.runningActionIDs().isEmpty(); }));
        QCoreApplication::processEvents();
    }
};

ActionItem action(ActionType type, const QString &label)
{
    ActionItem item;
    item.id = QUuid::createUuid();
    item.type = type;
    item.label = label;
    return item;
}

const QList<PostedKey> kPasteKeys = {
    {55, true, 0x100000}, {9, true, 0x100000}, {9, false, 0x100000}, {55, false, 0},
    // the session's closing release
    {55, false, 0}, {56, false, 0}, {58, false, 0}, {59, false, 0},
};

// One item with a single type, for comparing a whole snapshot with a clipboard that holds only
// text.
ClipboardSnapshot textSnapshot(const QString &text)
{
    return ClipboardSnapshot{{{{QStringLiteral("text/plain"), text.toUtf8()}}}};
}

} // namespace

// Each row gives the action's fields, the trust state and what must be recorded. An empty optional
// means the field is missing, which differs from an empty string: a missing shortcut does nothing,
// an empty one is still counted and played.
TEST(ExecutorDispatch, ByKind)
{
    const struct {
        const char *name;
        ActionType type;
        std::optional<QString> shortcut;
        std::optional<QString> content;
        std::optional<QString> workflow;
        bool trusted;
        QStringList calls;
        QStringList played;
        QStringList pasted;
    } rows[] = {
        {"shortcut", ActionType::shortcut, QStringLiteral("cmd+c"), {}, {}, true,
         {"count shortcut"}, {"cmd+c"}, {}},
        {"empty shortcut still plays its release", ActionType::shortcut, QString(), {}, {}, true,
         {"count shortcut"}, {""}, {}},
        {"missing shortcut", ActionType::shortcut, {}, {}, {}, true, {}, {}, {}},
        {"shortcut without trust", ActionType::shortcut, QStringLiteral("cmd+c"), {}, {}, false,
         {"trust request"}, {}, {}},
        {"text", ActionType::text, {}, QStringLiteral("你好，世界"), {}, true, {"count text"}, {},
         {"你好，世界"}},
        {"empty text", ActionType::text, {}, QString(), {}, true, {}, {}, {}},
        {"empty text without trust asks first", ActionType::text, {}, QString(), {}, false,
         {"trust request"}, {}, {}},
        {"open", ActionType::openApp, {}, {}, {}, false, {"count open_app", "open item"}, {}, {}},
        {"Apple Shortcut starts before its count", ActionType::macShortcut, {}, {},
         QStringLiteral("Flow"), true, {"mac Flow", "count mac_shortcut"}, {}, {}},
        {"Apple Shortcut with empty name", ActionType::macShortcut, {}, {}, QString(), true,
         {"mac ", "count mac_shortcut"}, {}, {}},
        {"Apple Shortcut without name", ActionType::macShortcut, {}, {}, {}, true, {}, {}, {}},
        {"monitor", ActionType::monitor, {}, QStringLiteral("cpu"), {}, true, {}, {}, {}},
        {"sticky note", ActionType::stickyNote, {}, QStringLiteral("note"), {}, true, {}, {}, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A new rig per row, so no recorded call or clipboard text carries over.
        Rig rig;
        rig.trust.trusted = row.trusted;
        ActionItem item = action(row.type, QStringLiteral("item"));
        item.shortcut = row.shortcut;
        item.content = row.content;
        item.workflowName = row.workflow;
        rig.executor.execute(item);
        // The count and the hand-over wait for the event loop; the paste does not.
        EXPECT_EQ(rig.clipboard.writtenTexts, row.pasted);
        // Checked before the event loop runs: neither the count nor the playback may have started
        // inside execute.
        EXPECT_FALSE(rig.calls.contains(QStringLiteral("count shortcut")));
        EXPECT_FALSE(rig.shortcuts.isRunning(item.id));
        rig.settle();
        // Compares order as well as content: "open" is counted before it opens, an Apple Shortcut
        // after it starts.
        EXPECT_EQ(rig.calls, row.calls);
        EXPECT_EQ(rig.played, row.played);
    }
}

TEST(ExecutorPaste, WritesPostsCommandVAndSchedulesTheRestore)
{
    Rig rig;
    // One item with two types, so the test shows that the image is saved along with the text.
    rig.clipboard.setContent(ClipboardSnapshot{{{{QStringLiteral("image/png"), QByteArray("PNG")},
                                                  {QStringLiteral("text/plain"), QByteArray("old")}}}});
    rig.executor.pasteText(QStringLiteral("粘贴 ✓"));

    EXPECT_EQ(rig.clipboard.writtenTexts, QStringList{QStringLiteral("粘贴 ✓")});
    EXPECT_EQ(rig.keys.posted(), kPasteKeys);
    // The pauses fall before the first key, after the first press, and after the second key has
    // gone down and up, just before the first is released.
    EXPECT_EQ(rig.pauses, (QStringList{"30 after 0 keys", "20 after 1 keys", "20 after 3 keys"}));
    ASSERT_EQ(rig.clipboard.restoreRequests.size(), 1);
    const auto &request = rig.clipboard.restoreRequests.first();
    EXPECT_EQ(request.minDelayMs, 200);
    EXPECT_GT(request.maxWaitMs, 0);
    // The restore is tied to the change count left by the paste, so a later copy by the user can
    // be told apart from the pasted text.
    EXPECT_EQ(request.expectedChangeCount, rig.clipboard.changeCount());
    EXPECT_EQ(request.snapshot.items.first().size(), 2);

    // Nothing has changed the clipboard since the paste, so the restore goes through and the old
    // text is back.
    EXPECT_TRUE(rig.clipboard.finishPendingRestore());
    EXPECT_EQ(rig.clipboard.text(), QStringLiteral("old"));
}

TEST(ExecutorPaste, EmptyClipboardIsEmptyAgain)
{
    Rig rig;
    // Nothing was on the clipboard before, so the restore has to remove the pasted text and not
    // leave it there.
    rig.executor.pasteText(QStringLiteral("x"));
    EXPECT_TRUE(rig.clipboard.finishPendingRestore());
    EXPECT_TRUE(rig.clipboard.snapshot()->isEmpty());
}

// While the first restore is pending the clipboard holds "first", which is not the user's. The
// second paste must then save "original" again, unless the user copied something in between, in
// which case that copy is what comes back.
TEST(ExecutorPaste, RapidSecondPasteKeepsTheUsersContent)
{
    const struct {
        const char *name;
        bool userCopiesBetween;
        bool firstRestoreDoneBetween;
        QString expectedAfter;
    } rows[] = {
        {"second paste while the first restore waits", false, false, QStringLiteral("original")},
        {"user copied between the pastes", true, false, QStringLiteral("user")},
        {"second paste after the first restore", false, true, QStringLiteral("original")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig;
        rig.clipboard.setText(QStringLiteral("original"));
        rig.executor.pasteText(QStringLiteral("first"));
        if (row.userCopiesBetween)
            rig.clipboard.setText(QStringLiteral("user"));
        if (row.firstRestoreDoneBetween)
            rig.clipboard.finishPendingRestore();
        rig.executor.pasteText(QStringLiteral("second"));
        // Looks at the snapshot the second paste handed over, before any restore runs.
        EXPECT_EQ(rig.clipboard.restoreRequests.last().snapshot, textSnapshot(row.expectedAfter));
        // Runs every restore still waiting, the outdated one of the first paste included; the
        // final text must be right after all of them.
        while (!rig.clipboard.restoreRequests.isEmpty())
            rig.clipboard.finishPendingRestore();
        EXPECT_EQ(rig.clipboard.text(), row.expectedAfter);
    }
}

TEST(ExecutorPaste, TypesWithoutDataAreSkippedNotFatal)
{
    Rig rig;
    rig.clipboard.setText(QStringLiteral("original"));
    // The paste must still obtain a snapshot and ask for a restore, so it cannot depend on the
    // strict form.
    rig.clipboard.snapshotFails = true; // a strict snapshot would fail
    rig.executor.pasteText(QStringLiteral("new"));
    ASSERT_EQ(rig.clipboard.restoreRequests.size(), 1);
    EXPECT_TRUE(rig.clipboard.finishPendingRestore());
    EXPECT_EQ(rig.clipboard.text(), QStringLiteral("original"));
}

TEST(ExecutorPaste, ClipboardThatCannotBeSavedIsNotOverwrittenLater)
{
    // The clipboard changes while it is being read: nothing whole to put back.
    struct ChangingClipboard : FakeClipboard
    {
        // Fails whatever the argument, so neither a strict nor a tolerant reading yields anything
        // to save.
        std::optional<ClipboardSnapshot> snapshot(bool) const override { return std::nullopt; }
    } clipboard;
    FakeKeyPoster keys;
    ActionExecutor::Services s;
    s.keyPoster = &keys;
    s.clipboard = &clipboard;
    // Trust, counting and playback stay unset because pasteText is called directly and not through
    // execute.
    s.pause = [](quint32) {};
    ActionExecutor executor(s);
    clipboard.setText(QStringLiteral("original"));
    executor.pasteText(QStringLiteral("new"));
    // The paste itself still goes ahead; only the restore is left out, since putting back an
    // incomplete copy would lose the user's content.
    EXPECT_EQ(keys.posted(), kPasteKeys);
    EXPECT_TRUE(clipboard.restoreRequests.isEmpty());
    EXPECT_TRUE(clipboard.restored.isEmpty());
}

TEST(ExecutorPaste, ShortcutPlaybackGoesThroughOneSession)
{
    FakeKeyPoster keys;
    std::shared_ptr<KeyPostSession> session = keys.openSession();
    KeyEventPoster poster;
    // The callback shares ownership of the session, and the test keeps its own reference to look
    // at the held keys afterwards.
    poster.eventSource = [session](quint16 code, bool down, quint64 flags) {
        return session->post(code, down, flags).ok();
    };
    PlaybackControl control;
    ActionExecutor::performShortcut(QStringLiteral("cmd+shift+z"), poster, control);
    // The modifiers go down in the order written and come up in reverse, 55 56 then 56 55. The
    // last four entries release all modifier codes once more, even 58 and 59, which were never
    // pressed.
    const QList<PostedKey> expected = {
        {55, true, 0x120000}, {56, true, 0x120000}, {6, true, 0x120000}, {6, false, 0x120000},
        {56, false, 0}, {55, false, 0}, {55, false, 0}, {56, false, 0}, {58, false, 0}, {59, false, 0},
    };
    EXPECT_EQ(keys.posted(), expected);
    // Every press was matched by a release, so the session has no key left to let go.
    EXPECT_TRUE(session->heldKeys().isEmpty());
}
