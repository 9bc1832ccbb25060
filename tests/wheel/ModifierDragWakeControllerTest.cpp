/*
 * Checks how holding a key combination and moving the pointer opens the wheel, and what closes it
 * again. Key states and positions are fed into fake watches; the wake controller turns them into
 * gesture calls, the gesture controller drives a real overlay, and a chosen action comes back as a
 * label in a list. Both controllers read the same settings through callbacks, so a test edits the
 * settings first and then calls start() or handleWakeSettingsChange() to have them applied. The
 * last test exercises the retry timer on its own, without the controllers.
 */
#include "WheelTestSupport.h"

#include "fakes/FakeModifierWatch.h"
#include "fakes/FakePointerMotionWatch.h"
#include "fakes/FakePointerState.h"
#include "fakes/FakeTrustProbe.h"
#include "model/ModifierFlags.h"
#include "wheel/GestureController.h"
#include "wheel/ModifierDragWakeController.h"
#include "wheel/WakeWatchFailureAlert.h"
#include "wheel/WheelOverlayController.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QStringList>

#include <functional>
#include <gtest/gtest.h>

using namespace wheeltest;

namespace {

// Tests hold this without setting a mask, so it has to equal the mask a default WheelWakeSettings
// carries.
constexpr quint64 superShift = ModifierFlags::Control | ModifierFlags::Shift; // stored default

struct Fixture
{
    FakeModifierWatch modifiers;
    FakePointerMotionWatch motion;
    FakePointerState pointer;
    FakeTrustProbe trust;
    WheelWakeSettings settings;
    AppConfiguration configuration;
    QList<QString> executed;
    QStringList alerts; // "title: text" of every failure alert
    WheelOverlayController overlay{WheelOverlayController::Environment{}};
    std::unique_ptr<GestureController> gestures;
    // Declared last so that it is destroyed first: it holds raw pointers to the gesture controller
    // and the fakes above, which therefore outlive it.
    std::unique_ptr<ModifierDragWakeController> wake;

    Fixture()
    {
        Builder b;
        // The order decides the sector each label gets: A is reached by moving up, B right, C down
        // and D left.
        for (const char *label : {"A", "B", "C", "D"})
            b.addAction(action(label));
        configuration = b.build();
        // Gestures start from the pointer's position, so it is put at the origin before any key is
        // held; the offsets in the tests count from there.
        pointer.pos = origin();
        GestureController::Environment g;
        g.pointer = &pointer;
        g.overlay = &overlay;
        // Read on each call, not copied once, so a test's later edit of settings reaches the
        // controller. The lambdas capture this, so the fixture must stay where it was built.
        g.wakeSettings = [this] { return settings; };
        g.frontmostContext = [this] { return GestureController::OpeningContext{configuration, {}, false, {}}; };
        g.executeAction = [this](const ActionItem &a) { executed << a.label; };
        gestures = std::make_unique<GestureController>(g);
        ModifierDragWakeController::Environment m;
        m.modifiers = &modifiers;
        m.pointerMotion = &motion;
        m.pointer = &pointer;
        m.trust = &trust;
        m.gestures = gestures.get();
        m.wakeSettings = [this] { return settings; };
        m.showFailureAlert = [this](const QString &title, const QString &text) {
            alerts << title + QStringLiteral(": ") + text;
        };
        wake = std::make_unique<ModifierDragWakeController>(m);
    }
    QPointF origin() const { return QGuiApplication::primaryScreen()->availableGeometry().center(); }
    void hold(quint64 flags)
    {
        // Takes the full set of keys now down, not a change to it: hold(0) lets go of everything.
        modifiers.hold(flags);
        QCoreApplication::processEvents();
    }
    void moveTo(QPointF p)
    {
        // The stored position is updated before the motion is announced, so code that reads the
        // pointer while handling the motion sees the same place.
        pointer.pos = p;
        motion.move(p);
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST(ModifierDragWakeController, ExactCombination)
{
    WheelWakeSettings s;
    struct Case
    {
        quint64 flags;
        quint64 mask;
        bool active;
    };
    // Caps Lock is ignored, while an extra Command or a missing Control breaks the match. An empty
    // mask matches nothing, not even no keys, where a plain comparison of 0 with 0 would say yes.
    const Case cases[] = {
        {superShift, superShift, true},
        {superShift | ModifierFlags::CapsLock, superShift, true},
        {superShift | ModifierFlags::Command, superShift, false},
        {ModifierFlags::Shift, superShift, false},
        {0, 0, false},
        {ModifierFlags::Shift, 0, false},
    };
    for (const Case &k : cases) {
        s.modifierMask = k.mask;
        EXPECT_EQ(ModifierDragWakeController::isComboActive(k.flags, s), k.active) << k.flags << " " << k.mask;
    }
    s.modifierMask = superShift;
    s.trackpadWakeEnabled = false;
    // The right keys do not count while the wake is switched off.
    EXPECT_FALSE(ModifierDragWakeController::isComboActive(superShift, s));
}

TEST(ModifierDragWakeController, HoldingTheKeysAndMovingOpensAndLettingGoRuns)
{
    Fixture fx;
    fx.wake->start();
    ASSERT_TRUE(fx.wake->isWatching());
    // Shift alone is only part of the set; the gesture must begin with the second key.
    fx.hold(ModifierFlags::Shift);
    fx.hold(superShift); // the last key completes the set here
    EXPECT_EQ(fx.gestures->state().phase, GestureController::Phase::pending);
    // A step of 23 is still too short to open the wheel, so a small slip of the hand with the keys
    // down shows nothing.
    fx.moveTo(fx.origin() + QPointF(0, -23));
    EXPECT_FALSE(fx.gestures->isWheelVisible());
    fx.moveTo(fx.origin() + QPointF(0, -90));
    EXPECT_TRUE(fx.gestures->isWheelVisible());
    fx.hold(0);
    // The action may run on a later turn of the event loop than the release, hence the wait.
    ASSERT_TRUE(waitFor([&] { return !fx.executed.isEmpty(); }));
    EXPECT_EQ(fx.executed, QList<QString>{"A"});
}

TEST(ModifierDragWakeController, AnExtraKeyReleasesTheWheel)
{
    Fixture fx;
    fx.wake->start();
    fx.hold(superShift | ModifierFlags::Command); // never opens
    EXPECT_EQ(fx.gestures->state().phase, GestureController::Phase::idle);
    // The extra key is let go together with the rest, so the next hold is a fresh press of the
    // exact set.
    fx.hold(0);
    fx.hold(superShift);
    fx.moveTo(fx.origin() + QPointF(90, 0));
    ASSERT_TRUE(fx.gestures->isWheelVisible());
    // Adding Command ends the exact match, which counts as letting go: the lit action B runs
    // rather than being cancelled.
    fx.hold(superShift | ModifierFlags::Command);
    EXPECT_FALSE(fx.gestures->isWheelVisible());
    ASSERT_TRUE(waitFor([&] { return !fx.executed.isEmpty(); }));
    EXPECT_EQ(fx.executed, QList<QString>{"B"});
}

TEST(ModifierDragWakeController, NoWatchingWithoutPermissionOrWithTheWakeOff)
{
    Fixture fx;
    fx.trust.trusted = false;
    fx.wake->start();
    EXPECT_FALSE(fx.wake->isWatching());
    fx.trust.trusted = true;
    fx.settings.trackpadWakeEnabled = false;
    // Permission is back by now, so the switch alone is what prevents watching.
    fx.wake->start();
    EXPECT_FALSE(fx.wake->isWatching());
    fx.settings.trackpadWakeEnabled = true;
    fx.wake->start();
    fx.wake->start(); // a restart never doubles the watching
    EXPECT_TRUE(fx.wake->isWatching());
    // Starts minus stops gives the watches still running. A restart may stop and start again (2 -
    // 1) or leave the watch alone (1 - 0); both give 1, while a doubled start would give 2.
    EXPECT_EQ(fx.modifiers.startCount - fx.modifiers.stopCount, 1);
}

TEST(ModifierDragWakeController, SwitchingTheWakeOffReleasesAnOpenWheel)
{
    Fixture fx;
    fx.wake->start();
    fx.hold(superShift);
    fx.moveTo(fx.origin() + QPointF(0, 90));
    ASSERT_TRUE(fx.gestures->isWheelVisible());
    fx.settings.trackpadWakeEnabled = false;
    fx.wake->handleWakeSettingsChange();
    EXPECT_FALSE(fx.gestures->isWheelVisible());
    EXPECT_FALSE(fx.wake->isWatching());
    ASSERT_TRUE(waitFor([&] { return !fx.executed.isEmpty(); }));
    // Switching off acts as a release, so the action under the pointer still runs.
    EXPECT_EQ(fx.executed, QList<QString>{"C"});
}

TEST(ModifierDragWakeController, AnotherSettingChangeNeverFreezesAnOpenWheel)
{
    // Keys still held after the restart: the wheel keeps following the pointer and
    // letting go still runs the action.
    {
        Fixture fx;
        fx.wake->start();
        fx.hold(superShift);
        fx.moveTo(fx.origin() + QPointF(0, 90));
        ASSERT_TRUE(fx.gestures->isWheelVisible());
        // This setting is not part of the combination, so the held keys still match after the
        // restart.
        fx.settings.unboundedWheelTrigger = false;
        fx.wake->handleWakeSettingsChange();
        fx.wake->handleWakeSettingsChange(); // the notification repeats it
        // The restart must remember that the keys were down, or the later hold(0) would not be
        // seen as letting go.
        EXPECT_TRUE(fx.wake->wasComboActive());
        fx.moveTo(fx.origin() + QPointF(-90, 0));
        // Index 3 is D, the left sector; the highlight moved there from C after the restart.
        EXPECT_EQ(fx.overlay.viewModel().highlightedIndex(), 3);
        fx.hold(0);
        EXPECT_FALSE(fx.gestures->isWheelVisible());
        ASSERT_TRUE(waitFor([&] { return !fx.executed.isEmpty(); }));
        EXPECT_EQ(fx.executed, QList<QString>{"D"});
    }
    // The combination changed under the held keys: the wheel is released at once.
    {
        Fixture fx;
        fx.wake->start();
        fx.hold(superShift);
        fx.moveTo(fx.origin() + QPointF(0, 90));
        ASSERT_TRUE(fx.gestures->isWheelVisible());
        // Control and Shift are still down but no longer match, so the drag ends without any key
        // event.
        fx.settings.modifierMask = ModifierFlags::Option;
        fx.wake->handleWakeSettingsChange();
        EXPECT_FALSE(fx.gestures->isWheelVisible());
        EXPECT_EQ(fx.gestures->state().phase, GestureController::Phase::idle);
    }
}

TEST(ModifierDragWakeController, KeysHeldDuringAMouseGestureDoNotStartADrag)
{
    Fixture fx;
    fx.wake->start();
    // The mouse gesture begins first and keeps its source when the combination is completed during
    // it.
    fx.gestures->handlePress(fx.origin());
    fx.hold(superShift);
    EXPECT_EQ(fx.gestures->state().source, GestureController::Source::middleMouse);
    fx.gestures->handleRelease(fx.origin());
    fx.moveTo(fx.origin() + QPointF(0, 90));
    EXPECT_FALSE(fx.gestures->isWheelVisible()); // must be let go and pressed again
    fx.hold(0);
    fx.hold(superShift);
    // The keys went down again with the pointer at 90, so this step back to 60 is 30 long.
    fx.moveTo(fx.origin() + QPointF(0, 60));
    EXPECT_TRUE(fx.gestures->isWheelVisible());
}

TEST(ModifierDragWakeController, AWatchThatCannotStartOrIsLostIsToldOnceAndStartedAgain)
{
    const PlatformResult noKeyboard =
        PlatformResult::failure(PlatformError::Code::NotAvailable, QStringLiteral("无法读取键盘状态。"));
    const QString lost = QStringLiteral("与显示服务器的连接已断开。");
    struct Row
    {
        const char *name;
        // Returns void because the ASSERT macros need it. A failed ASSERT leaves only this
        // callback, and the row's checks below still run.
        std::function<void(Fixture &)> fail;
        QString reason;
    };
    const Row rows[] = {
        {"the keyboard watch does not start",
         [&](Fixture &fx) {
             fx.modifiers.startResult = noKeyboard;
             fx.wake->start();
         },
         noKeyboard.message()},
        {"the pointer watch is lost",
         [&](Fixture &fx) {
             fx.wake->start();
             ASSERT_TRUE(fx.wake->isWatching());
             // Set before the loss, so that starting again fails too and the retries have to go
             // on.
             fx.motion.startResult = PlatformResult::failure(PlatformError::Code::ConnectionLost, lost);
             fx.motion.lose(lost);
         },
         lost},
        {"the keyboard watch is lost in the middle of a drag",
         [&](Fixture &fx) {
             fx.wake->start();
             fx.hold(superShift);
             fx.moveTo(fx.origin() + QPointF(0, -90));
             ASSERT_TRUE(fx.gestures->isWheelVisible());
             fx.modifiers.startResult = PlatformResult::failure(PlatformError::Code::ConnectionLost, lost);
             fx.modifiers.lose(lost);
         },
         lost},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Fixture fx;
        row.fail(fx);
        // The loss and then the alert come through the event loop.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !fx.alerts.isEmpty(); }, 10000));
        ASSERT_EQ(fx.alerts.size(), 1);
        // Cuts the alert at its first separator, which leaves the title the fixture put in front.
        EXPECT_EQ(fx.alerts.first().section(QStringLiteral(": "), 0, 0), ModifierDragWakeController::FailureTitle);
        EXPECT_TRUE(fx.alerts.first().contains(row.reason));
        EXPECT_TRUE(fx.wake->isRetrying());
        // A wheel whose keys can no longer be followed does not stay on screen.
        EXPECT_FALSE(fx.gestures->isWheelVisible());

        // Still failing: tried again, not told again.
        fx.wake->retry();
        // Calling retry() directly stands in for the timer, so no real interval has to pass.
        fx.wake->retry();
        QCoreApplication::processEvents();
        EXPECT_EQ(fx.alerts.size(), 1);
        EXPECT_TRUE(fx.wake->isRetrying());

        // The watches can start again: watching resumes and the retries end.
        fx.modifiers.startResult = {};
        // Both fakes are cleared whichever one failed, so the same recovery steps serve each row.
        fx.motion.startResult = {};
        fx.wake->retry();
        EXPECT_TRUE(fx.wake->isWatching());
        EXPECT_TRUE(fx.modifiers.isActive());
        EXPECT_TRUE(fx.motion.isActive());
        EXPECT_FALSE(fx.wake->isRetrying());
        fx.hold(superShift);
        EXPECT_EQ(fx.gestures->state().phase, GestureController::Phase::pending);
    }
}

// The pacing both wake watches retry with: short at first, doubling to a steady poll; each
// run of failures is told once, and a loss within a run starts short again.
TEST(WakeWatchRetry, RetriesSlowDownToASteadyPollAndARunIsToldOnce)
{
    // Context and counter are declared before the retry object, so they outlive it and its
    // callback.
    QObject context;
    int ticks = 0;
    WakeWatchRetry retry(&context, [&] { ++ticks; });
    EXPECT_FALSE(retry.isActive());
    EXPECT_TRUE(retry.tellOnce());
    EXPECT_FALSE(retry.tellOnce());
    // 250, 500, 1000, 2000 ms, then 4000 ms from the fifth try on.
    for (int i = 1; i <= 6; ++i) {
        // Each call replaces the pending wait, so the loop takes no real time and nothing fires in
        // it.
        retry.scheduleNext();
        EXPECT_TRUE(retry.isActive());
        // Doubling from 250 gives 4000 at the fifth call; the sixth stays there instead of going
        // to 8000.
        EXPECT_EQ(retry.reachedLongestInterval(), i >= 5) << i;
    }
    retry.stopTimer();
    EXPECT_FALSE(retry.isActive());
    // Stopping the timer keeps the interval reached; only a new first try or a reset shortens it.
    EXPECT_TRUE(retry.reachedLongestInterval());
    retry.scheduleFirst();
    EXPECT_FALSE(retry.reachedLongestInterval());
    // Starting short again belongs to the same run of failures, so it must not allow a second
    // alert.
    EXPECT_FALSE(retry.tellOnce());
    // Ends the run: the timer stops, the interval goes back to the short end and the next failure
    // may be told.
    retry.reset();
    EXPECT_FALSE(retry.isActive());
    EXPECT_TRUE(retry.tellOnce());
    retry.scheduleNext();
    EXPECT_FALSE(retry.reachedLongestInterval());
    // The single-shot timer calls back once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks == 1; }, 10000));
    EXPECT_FALSE(retry.isActive());
    EXPECT_EQ(ticks, 1);
}
