// A key playback or a paste that the desktop refuses reaches the user as the run-result
// alert with the desktop's own message, titled with the action's label.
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

const QString kRefusal = QStringLiteral("无法连接显示服务器，按键未发送。");

// Joins the real executor and playback service to a fake desktop. The executor is declared last
// because services() takes the addresses of the members above it, and the lambdas hold this, so a
// Rig must stay where it was built.
struct Rig
{
    FakeKeyPoster keys;
    FakeClipboard clipboard;
    FakeTrustProbe trust;
    // The real playback, posting through the fake desktop.
    ShortcutExecutionService shortcuts{[this](const QString &field, PlaybackControl &control) {
        // Each playback gets its own poster, whose event source is given both the fake keys and
        // that playback's control.
        KeyEventPoster poster;
        poster.eventSource = ActionExecutor::eventSource(keys, &control);
        ActionExecutor::performShortcut(field, poster, control);
    }};
    QList<QPair<QString, QString>> alerts; // (title, text)
    ActionExecutor executor{services()};

    ActionExecutor::Services services()
    {
        ActionExecutor::Services s;
        s.keyPoster = &keys;
        s.clipboard = &clipboard;
        s.trust = &trust;
        s.shortcuts = &shortcuts;
        // Pauses return at once, so no test waits for them in real time.
        s.pause = [](quint32) {};
        s.showFailure = [this](const QString &title, const QString &text) { alerts.append({title, text}); };
        return s;
    }
};

// Leaves shortcut or content for the test to fill in, depending on the type.
ActionItem action(ActionType type, const QString &label)
{
    ActionItem item;
    item.id = QUuid::createUuid();
    item.type = type;
    item.label = label;
    return item;
}

} // namespace

TEST(RunFailure, RefusedKeyPlaybackShowsTheDesktopsMessage)
{
    Rig rig;
    rig.keys.setPostResult(PlatformResult::failure(PlatformError::Code::NotAvailable, kRefusal));
    ActionItem item = action(ActionType::shortcut, QStringLiteral("撤销"));
    item.shortcut = QStringLiteral("cmd+z");
    rig.executor.execute(item);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.alerts.isEmpty(); }, 5000));
    // Gives a second alert, if one were queued, the chance to arrive before the count is checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(rig.alerts.size(), 1); // one alert per playback, not one per key
    EXPECT_EQ(rig.alerts[0].first, QStringLiteral("撤销"));
    EXPECT_EQ(rig.alerts[0].second, ActionExecutor::playbackFailurePrefix() + kRefusal);
    // A refused playback must not leave its action listed as running.
    EXPECT_TRUE(rig.shortcuts.runningActionIDs().isEmpty());
}

TEST(RunFailure, PlaybackThatPostsShowsNothing)
{
    Rig rig;
    ActionItem item = action(ActionType::shortcut, QStringLiteral("撤销"));
    item.shortcut = QStringLiteral("cmd+z");
    // The spy has to exist before execute() so that it misses no signal. Its wait() counts only
    // signals that arrive while it runs, so playbackEnded must come through the event loop after
    // execute() has returned.
    QSignalSpy ended(&rig.shortcuts, &ShortcutExecutionService::playbackEnded);
    rig.executor.execute(item);
    ASSERT_TRUE(ended.wait(5000));
    // An alert could still be queued behind the end signal; without this round the empty list
    // would prove less.
    QCoreApplication::processEvents();
    EXPECT_TRUE(rig.alerts.isEmpty());
    EXPECT_FALSE(rig.keys.posted().isEmpty());
}

TEST(RunFailure, RefusedPasteShowsTheDesktopsMessageAndStillRestoresTheClipboard)
{
    Rig rig;
    // The user's own text, there before the paste, gives the restore something to bring back.
    rig.clipboard.writeText(QStringLiteral("用户的内容"));
    rig.keys.setPostResult(PlatformResult::failure(PlatformError::Code::NotAvailable, kRefusal));
    ActionItem item = action(ActionType::text, QStringLiteral("签名"));
    item.content = QStringLiteral("此致敬礼");
    rig.executor.execute(item);
    EXPECT_TRUE(rig.alerts.isEmpty()); // never inside the release's call chain
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.alerts.isEmpty(); }, 5000));
    EXPECT_EQ(rig.alerts[0].first, QStringLiteral("签名"));
    EXPECT_EQ(rig.alerts[0].second, ActionExecutor::pasteFailurePrefix() + kRefusal);
    // A refusal must not skip the clean-up, and the clean-up must not run twice: exactly one
    // restore is asked for.
    EXPECT_EQ(rig.clipboard.restoreRequests.size(), 1);
}
