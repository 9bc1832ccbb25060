// A wake button grab that another client refuses is tried again until it succeeds or mouse
// wake no longer wants it; the failure is reported once.
#include "fakes/FakeMouseWakeWatch.h"
#include "fakes/FakePointerState.h"
#include "wheel/GestureController.h"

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
    std::unique_ptr<GestureController> gestures;

    Rig()
    {
        GestureController::Environment env;
        env.mouseWake = &watch;
        env.pointer = &pointer;
        env.wakeSettings = [this] { return settings; };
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
        {"a display that is gone does not come back by waiting",
         [](Rig &r) {
             r.watch.startResult = PlatformResult::failure(PlatformError::Code::NotAvailable, QStringLiteral("x"));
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
