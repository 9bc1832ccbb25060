// A wake button grab that another client refuses is tried again until it succeeds or mouse
// wake no longer wants it; the failure is reported once.
#include "fakes/FakeMouseWakeWatch.h"
#include "fakes/FakePointerState.h"
#include "wheel/GestureController.h"

#include <QCoreApplication>
#include <QStringList>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <functional>

namespace {

const PlatformResult kHeldElsewhere =
    PlatformResult::failure(PlatformError::Code::GrabFailed, QStringLiteral("另一个程序占用了这个鼠标按键。"));

// Counts the warnings about the wake button while it lives.
struct WarningCounter
{
    static inline int count = 0;
    QtMessageHandler previous;
    WarningCounter()
    {
        count = 0;
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type == QtWarningMsg && text.contains(QLatin1String("wake button")))
                ++count;
        });
    }
    ~WarningCounter() { qInstallMessageHandler(previous); }
};

struct Rig
{
    FakeMouseWakeWatch watch;
    FakePointerState pointer;
    WheelWakeSettings settings;
    QStringList alerts; // "title: text" of every failure alert
    std::unique_ptr<GestureController> gestures;

    Rig()
    {
        GestureController::Environment env;
        env.mouseWake = &watch;
        env.pointer = &pointer;
        env.wakeSettings = [this] { return settings; };
        env.showFailureAlert = [this](const QString &title, const QString &text) {
            alerts << title + QStringLiteral(": ") + text;
        };
        gestures = std::make_unique<GestureController>(env);
    }
};

TEST(GestureMouseWakeRetry, ARefusedGrabIsRetriedUntilItSucceedsAndReportedOnce)
{
    WarningCounter warnings;
    Rig rig;
    rig.watch.startResult = kHeldElsewhere;
    rig.gestures->start();
    EXPECT_FALSE(rig.watch.isActive());
    EXPECT_TRUE(rig.gestures->isRetryingMouseWake());
    rig.gestures->retryMouseWake();
    rig.gestures->retryMouseWake();
    EXPECT_TRUE(rig.gestures->isRetryingMouseWake());
    EXPECT_EQ(rig.watch.startedButtons, (QList<int>{2, 2, 2}));
    EXPECT_EQ(WarningCounter::count, 1);

    // The other client lets go: the next try owns the button and retrying ends.
    rig.watch.startResult = {};
    rig.gestures->retryMouseWake();
    EXPECT_TRUE(rig.watch.isActive());
    EXPECT_EQ(rig.watch.buttonNumber(), 2);
    EXPECT_FALSE(rig.gestures->isRetryingMouseWake());
    rig.gestures->retryMouseWake(); // a late tick changes nothing
    EXPECT_EQ(rig.watch.startedButtons.size(), 4);

    // A later, separate refusal is reported again.
    rig.watch.startResult = kHeldElsewhere;
    rig.settings.mouseButton = WheelMouseButton::sideBack;
    rig.gestures->resetIfMouseWakeDisabled();
    EXPECT_EQ(WarningCounter::count, 2);
    EXPECT_TRUE(rig.gestures->isRetryingMouseWake());
}

TEST(GestureMouseWakeRetry, RetryingEndsWhenTheGrabIsNoLongerWanted)
{
    struct Row
    {
        const char *name;
        std::function<void(Rig &)> change;
        QList<int> startsAfterRetry; // start() calls after the change and one more tick
        int expectedButton;          // the button watched at the end (0: none)
    };
    const Row rows[] = {
        {"mouse wake switched off",
         [](Rig &r) {
             r.settings.mouseWakeEnabled = false;
             r.gestures->resetIfMouseWakeDisabled();
         },
         {2},
         0},
        {"mouse wake switched off, seen at the next tick",
         [](Rig &r) { r.settings.mouseWakeEnabled = false; },
         {2},
         0},
        {"the controller stopped", [](Rig &r) { r.gestures->stop(); }, {2}, 0},
        {"another button chosen, and it is free",
         [](Rig &r) {
             r.watch.startResult = {};
             r.settings.mouseButton = WheelMouseButton::sideForward;
             r.gestures->resetIfMouseWakeDisabled();
         },
         {2, 4},
         4},
        {"a button the watch does not know does not come to be known by waiting",
         [](Rig &r) {
             r.watch.startResult = PlatformResult::failure(PlatformError::Code::InvalidArgument, QStringLiteral("x"));
         },
         {2, 2},
         0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        WarningCounter warnings;
        Rig rig;
        rig.watch.startResult = kHeldElsewhere;
        rig.gestures->start();
        ASSERT_TRUE(rig.gestures->isRetryingMouseWake());
        row.change(rig);
        rig.gestures->retryMouseWake();
        EXPECT_FALSE(rig.gestures->isRetryingMouseWake());
        EXPECT_EQ(rig.watch.startedButtons, row.startsAfterRetry);
        EXPECT_EQ(rig.watch.buttonNumber(), row.expectedButton);
        EXPECT_EQ(WarningCounter::count, 1);
    }
}

TEST(GestureMouseWakeRetry, AGrabLostAtAReplayedClickIsTakenBackWhenFree)
{
    WarningCounter warnings;
    Rig rig;
    rig.gestures->start();
    ASSERT_TRUE(rig.watch.isActive());
    // The plain click is handed back; meanwhile another client took the button, so the
    // watch could not grab it again.
    rig.watch.replayResult = kHeldElsewhere;
    rig.watch.startResult = kHeldElsewhere;
    rig.gestures->handlePress(QPointF(100, 100));
    rig.gestures->handleRelease(QPointF(100, 100));
    EXPECT_EQ(rig.watch.replayClickCount, 1);
    EXPECT_TRUE(rig.gestures->isRetryingMouseWake());
    rig.watch.startResult = {};
    rig.gestures->retryMouseWake();
    EXPECT_TRUE(rig.watch.isActive());
    EXPECT_FALSE(rig.gestures->isRetryingMouseWake());
}

} // namespace

TEST(GestureMouseWakeRetry, TheUserIsToldWhenTheWakeButtonCannotBeWatchedUntilItHeals)
{
    const QString lost = QStringLiteral("与显示服务器的连接已断开。");
    struct Row
    {
        const char *name;
        std::function<void(Rig &)> fail;
        int quietRetries; // retries that fail before the user is told
    };
    const Row rows[] = {
        {"the running watch is lost",
         [&](Rig &r) {
             r.gestures->start();
             ASSERT_TRUE(r.watch.isActive());
             r.watch.startResult = PlatformResult::failure(PlatformError::Code::ConnectionLost, lost);
             r.watch.loseConnection(lost);
             QCoreApplication::sendPostedEvents(); // the loss comes through the event loop
         },
         0},
        {"another client keeps the button",
         [](Rig &r) {
             r.watch.startResult = kHeldElsewhere;
             r.gestures->start();
         },
         // A window manager that holds the button while it starts lets go within these.
         3},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig;
        row.fail(rig);
        EXPECT_TRUE(rig.gestures->isRetryingMouseWake());
        for (int i = 0; i < row.quietRetries; ++i)
            rig.gestures->retryMouseWake();
        QCoreApplication::sendPostedEvents(); // the alert opens from the event loop
        EXPECT_TRUE(rig.alerts.isEmpty() == (row.quietRetries > 0)) << rig.alerts.join('\n').toStdString();
        rig.gestures->retryMouseWake();
        rig.gestures->retryMouseWake();
        QCoreApplication::sendPostedEvents();
        // Told once, with the watch's own reason, while the retries go on.
        ASSERT_EQ(rig.alerts.size(), 1);
        EXPECT_TRUE(rig.alerts.first().startsWith(GestureController::MouseWakeFailureTitle));
        EXPECT_TRUE(rig.alerts.first().contains(rig.watch.startResult.message()));
        EXPECT_TRUE(rig.gestures->isRetryingMouseWake());
        EXPECT_FALSE(rig.watch.isActive());

        // Watching can succeed again: the next try takes the button and the retries end.
        rig.watch.startResult = {};
        rig.gestures->retryMouseWake();
        EXPECT_TRUE(rig.watch.isActive());
        EXPECT_FALSE(rig.gestures->isRetryingMouseWake());
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(rig.alerts.size(), 1);
    }
}
