#include "WheelTestSupport.h"

#include "fakes/FakeMouseWakeWatch.h"
#include "fakes/FakePointerState.h"
#include "support/ManualDebounceTimer.h"
#include "wheel/GestureController.h"
#include "wheel/WheelOverlayController.h"
#include "wheel/WheelOverlayPanel.h"
#include "wheel/WheelOverlayView.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

using namespace wheeltest;

namespace {

struct Fixture
{
    FakeMouseWakeWatch watch;
    FakePointerState pointer;
    WheelWakeSettings settings;
    AppConfiguration configuration;
    int contextReads = 0; // questions about the front application
    QList<QString> executed;
    QList<QString> scripts;
    QList<QString> stopped;
    QList<QString> cancelled;
    QList<QString> pinned;
    QList<QString> alerts;
    QList<QString> counted;
    QSet<QUuid> runningScripts;
    QSet<QUuid> runningShortcuts;
    std::function<void(GestureController::CaptureOutcome)> pendingCapture;
    int captureCancels = 0;
    std::function<void(std::optional<QString>)> pendingFolderLookup;
    int folderLookupCancels = 0;
    QList<QString> workingDirectories;
    // The copies of the screen the wheel took, and whether a compositor runs.
    QList<QRect> screenCopies;
    bool compositing = false;
    WheelOverlayController overlay{overlayEnvironment()};
    // The wait before the chosen action is handed over, fired by hand (handOverNow).
    std::function<void()> handOver;
    kvtest::ManualTimer *handOverTimer = nullptr;
    std::unique_ptr<GestureController> gestures;

    QList<ActionItem> actions;

    Fixture()
    {
        Builder b;
        actions = {action("A"), action("B"), action("Script", ActionType::shellScript),
                   action("Note", ActionType::stickyNote), action("Monitor", ActionType::monitor)};
        for (const ActionItem &a : actions)
            b.addAction(a);
        b.addEmpty();
        configuration = b.build();
        GestureController::Environment env;
        env.mouseWake = &watch;
        env.pointer = &pointer;
        env.overlay = &overlay;
        env.wakeSettings = [this] { return settings; };
        env.frontmostContext = [this] {
            ++contextReads;
            GestureController::OpeningContext context;
            context.configuration = configuration;
            context.ownApplicationInFront = false;
            return context;
        };
        env.executeAction = [this](const ActionItem &a) { executed << a.label; };
        env.runShellScript = [this](const ActionItem &a, const std::optional<QString> &workingDirectory,
                                    const std::optional<QString> &selected,
                                    const std::optional<QString> &) {
            scripts << a.label + "|" + selected.value_or("-");
            workingDirectories << workingDirectory.value_or("-");
        };
        env.lookUpFinderFolder = [this](std::function<void(std::optional<QString>)> done) {
            pendingFolderLookup = std::move(done);
            return std::function<void()>([this] { ++folderLookupCancels; });
        };
        env.stopShellScript = [this](const ActionItem &a) { stopped << a.label; };
        env.cancelShortcut = [this](const ActionItem &a) { cancelled << a.label; };
        env.runningShellScripts = [this] { return runningScripts; };
        env.runningShortcuts = [this] { return runningShortcuts; };
        env.pinStickyNote = [this](const ActionItem &a, bool, QPointF) { pinned << a.label; };
        env.showFailureAlert = [this](const QString &t, const QString &m) { alerts << t + ": " + m; };
        env.countUsage = [this](const QString &key) { counted << key; };
        env.captureSelection = [this](const QVariant &, std::function<void(GestureController::CaptureOutcome)> done) {
            pendingCapture = std::move(done);
            return std::function<void()>([this] { ++captureCancels; });
        };
        env.validateShellTextContext = [](const std::optional<QString> &s, const std::optional<QString> &)
            -> std::optional<QString> {
            if (s && s->contains(QChar(0)))
                return QStringLiteral("文本含有空字符");
            return std::nullopt;
        };
        env.handOverTimer = [this] {
            auto timer = std::make_unique<kvtest::ManualTimer>(&handOver);
            handOverTimer = timer.get();
            return timer;
        };
        gestures = std::make_unique<GestureController>(env);
        gestures->start();
    }

    WheelOverlayController::Environment overlayEnvironment()
    {
        WheelOverlayController::Environment env;
        env.isCompositing = [this] { return compositing; };
        env.copyScreen = [this](const QRect &frame) {
            screenCopies << frame;
            QImage screen(frame.size(), QImage::Format_RGB32);
            screen.fill(QColor(40, 90, 160));
            return screen;
        };
        return env;
    }

    QPointF origin() const { return QGuiApplication::primaryScreen()->availableGeometry().center(); }
    // The watch's steps are handled on the loop's next turn, and a press's preparation of
    // the wheel on the turn after it.
    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // The wait before the hand-over ends now; false when no action waits.
    bool handOverNow()
    {
        if (!handOver)
            return false;
        std::exchange(handOver, nullptr)();
        settle();
        return true;
    }
    void press(QPointF p)
    {
        pointer.pos = p;
        watch.press(p);
        settle();
    }
    void drag(QPointF p)
    {
        pointer.pos = p;
        watch.drag(p);
        settle();
    }
    void release(QPointF p)
    {
        pointer.pos = p;
        watch.release(p);
        settle();
    }
    // A full gesture: press at the origin, move to the sector's middle at radius r, release.
    void gesture(int sector, double r = 90)
    {
        const QPointF o = origin();
        press(o);
        // The empty slot is left out: five sectors of 72 degrees.
        const double angle = sector * 72 + 36;
        drag(polar(o, 30, angle));
        drag(polar(o, r, angle));
        release(polar(o, r, angle));
    }
};

} // namespace

TEST(GestureController, ThresholdOf24PointsDecidesBetweenWheelAndClick)
{
    Fixture fx;
    EXPECT_EQ(fx.watch.startedButtons, QList<int>{2});
    const QPointF o = fx.origin();
    fx.press(o);
    fx.drag(o + QPointF(23, 0));
    fx.drag(o + QPointF(0, 23.9));
    EXPECT_FALSE(fx.gestures->isWheelVisible());
    EXPECT_FALSE(fx.overlay.panel()->isVisible());
    fx.release(o + QPointF(0, 23.9));
    EXPECT_EQ(fx.watch.replayClickCount, 1); // the application gets its click
    EXPECT_EQ(fx.gestures->state().phase, GestureController::Phase::idle);

    fx.press(o);
    fx.drag(o + QPointF(24, 0));
    EXPECT_TRUE(fx.gestures->isWheelVisible());
    EXPECT_TRUE(fx.overlay.panel()->isVisible());
    EXPECT_NEAR(QRectF(fx.overlay.panelFrame()).center().x(), o.x(), 0.51);
    EXPECT_NEAR(QRectF(fx.overlay.panelFrame()).center().y(), o.y(), 0.51);
    fx.release(o + QPointF(24, 0));
    EXPECT_EQ(fx.watch.replayClickCount, 1); // no leaked click after a wheel
    EXPECT_FALSE(fx.gestures->isWheelVisible());
}

TEST(GestureController, DragStepsGoWhereTheWatchReportsThemWithoutAskingThePointer)
{
    // Each drag step carries its position: the wheel opens and follows it without a
    // question to the display server (the pointer's own answer here still names the press).
    Fixture fx;
    const QPointF o = fx.origin();
    fx.press(o);
    const int asked = fx.pointer.positionQueries;
    fx.watch.drag(o + QPointF(0, -30));
    fx.settle();
    EXPECT_TRUE(fx.gestures->isWheelVisible());
    fx.watch.drag(polar(o, 90, 36 + 72));
    fx.settle();
    EXPECT_EQ(fx.overlay.viewModel().highlightedIndex(), std::optional<int>(1));
    EXPECT_EQ(fx.pointer.positionQueries, asked) << "a drag step asked the pointer where it is";
}

TEST(GestureController, ReleaseRunsTheSectorUnderThePointerAfterTheHide)
{
    Fixture fx;
    fx.gesture(1); // sector 1 is "B"
    EXPECT_TRUE(fx.executed.isEmpty()); // handed over 0.12 s later
    EXPECT_TRUE(fx.gestures->isHandingOver());
    EXPECT_EQ(fx.handOverTimer->lastDelay, std::chrono::milliseconds(120));
    ASSERT_TRUE(fx.handOverNow());
    EXPECT_EQ(fx.executed, QList<QString>{"B"});
    EXPECT_FALSE(fx.gestures->isHandingOver());
    // The dead zone and the empty sector run nothing.
    fx.executed.clear();
    const QPointF o = fx.origin();
    fx.press(o);
    fx.drag(o + QPointF(30, 0));
    fx.drag(o + QPointF(10, 0));
    fx.release(o + QPointF(10, 0));
    fx.gesture(4); // a monitor sector does nothing on release
    EXPECT_FALSE(fx.gestures->isHandingOver()) << "nothing waits to be handed over";
    EXPECT_TRUE(fx.executed.isEmpty());
}

TEST(GestureController, PressingAgainQuicklyDropsTheFirstAction)
{
    Fixture fx;
    fx.gesture(0);
    fx.press(fx.origin()); // within 0.12 s
    ASSERT_TRUE(fx.handOverNow()); // the 0.12 s are over
    EXPECT_TRUE(fx.executed.isEmpty());
}

TEST(GestureController, SwitchingMouseWakeOffHidesTheWheelAndReleasesTheButton)
{
    Fixture fx;
    const QPointF o = fx.origin();
    fx.press(o);
    fx.drag(o + QPointF(40, 0));
    ASSERT_TRUE(fx.gestures->isWheelVisible());
    fx.settings.mouseWakeEnabled = false;
    fx.gestures->resetIfMouseWakeDisabled();
    EXPECT_FALSE(fx.gestures->isWheelVisible());
    EXPECT_EQ(fx.gestures->state().phase, GestureController::Phase::idle);
    EXPECT_FALSE(fx.watch.isActive()); // the button works as usual again
    // Switching it on with another button grabs that one.
    fx.settings.mouseWakeEnabled = true;
    fx.settings.mouseButton = WheelMouseButton::sideBack;
    fx.gestures->resetIfMouseWakeDisabled();
    EXPECT_EQ(fx.watch.buttonNumber(), 3);
}

TEST(GestureController, AWheelSwitchedOffStaysPendingAndThePressGoesToTheApplication)
{
    Fixture fx;
    fx.configuration.wheelEnabled = false;
    const QPointF o = fx.origin();
    fx.press(o);
    EXPECT_EQ(fx.watch.replayedPresses.size(), 1);
    EXPECT_EQ(fx.gestures->state().phase, GestureController::Phase::idle);
}

TEST(GestureController, ModifierDragAndAMousePressOverIt)
{
    Fixture fx;
    const QPointF o = fx.origin();
    fx.gestures->beginModifierDrag(o);
    fx.gestures->updateModifierDrag(o + QPointF(30, 0));
    ASSERT_TRUE(fx.gestures->isWheelVisible());
    // Mouse drags do not move a modifier drag.
    fx.drag(o + QPointF(0, 60));
    EXPECT_EQ(fx.gestures->state().source, GestureController::Source::modifierDrag);
    // A press turns the state into a pending mouse gesture; the wheel stays.
    fx.press(o + QPointF(10, 10));
    EXPECT_EQ(fx.gestures->state().phase, GestureController::Phase::pending);
    EXPECT_EQ(fx.gestures->state().source, GestureController::Source::middleMouse);
    EXPECT_TRUE(fx.gestures->isWheelVisible());
    fx.gestures->endModifierDrag(o); // letting go of the keys now does nothing
    EXPECT_EQ(fx.gestures->state().phase, GestureController::Phase::pending);
    fx.release(o + QPointF(10, 10));
    EXPECT_FALSE(fx.gestures->isWheelVisible());
    // A modifier drag released over a sector runs it.
    fx.gestures->beginModifierDrag(o);
    fx.gestures->updateModifierDrag(polar(o, 90, 36));
    fx.gestures->endModifierDrag(polar(o, 90, 36));
    ASSERT_TRUE(fx.handOverNow());
    EXPECT_EQ(fx.executed.last(), "A");
}

TEST(GestureController, StickyNotePinsWithoutDispatch)
{
    Fixture fx;
    fx.gesture(3);
    EXPECT_EQ(fx.pinned, QList<QString>{"Note"});
    EXPECT_FALSE(fx.gestures->isHandingOver()) << "nothing waits to be handed over";
    EXPECT_TRUE(fx.executed.isEmpty());
}

TEST(GestureController, RunningScriptsAndShortcutsAreStoppedInsteadOfRunAgain)
{
    Fixture fx;
    fx.runningScripts.insert(fx.actions[2].id);
    fx.gesture(2);
    ASSERT_TRUE(fx.handOverNow());
    EXPECT_EQ(fx.stopped, QList<QString>{"Script"});
    EXPECT_TRUE(fx.scripts.isEmpty());
    fx.runningShortcuts.insert(fx.actions[0].id);
    fx.gesture(0);
    ASSERT_TRUE(fx.handOverNow());
    EXPECT_EQ(fx.cancelled, QList<QString>{"A"});
    EXPECT_TRUE(fx.executed.isEmpty());
    fx.runningScripts.clear();
    fx.gesture(2);
    ASSERT_TRUE(fx.handOverNow());
    EXPECT_FALSE(fx.scripts.isEmpty());
    EXPECT_EQ(fx.counted, QList<QString>{"shell_script"});
}

TEST(GestureController, ScriptTextCaptureOutcomes)
{
    struct Case
    {
        const char *name;
        GestureController::CaptureOutcome outcome;
        bool newerGestureFirst;
        QString script;
        int alerts;
    };
    const Case cases[] = {
        {"captured text reaches the script", {QStringLiteral("选中"), std::nullopt, std::nullopt, false}, false,
         "Script|选中", 0},
        {"a failed capture shows one alert", {std::nullopt, std::nullopt, QStringLiteral("没有选中文本"), false},
         false, "", 1},
        {"a rejected text shows one alert", {QString(QChar(0)), std::nullopt, std::nullopt, false}, false, "", 1},
        {"a cancelled capture shows nothing", {std::nullopt, std::nullopt, std::nullopt, true}, false, "", 0},
        {"a capture after a newer gesture is dropped", {QStringLiteral("x"), std::nullopt, std::nullopt, false},
         true, "", 0},
    };
    for (const Case &k : cases) {
        Fixture fx;
        fx.configuration.actions[2].shellUsesTextContext = true;
        fx.gesture(2);
        ASSERT_TRUE(fx.pendingCapture) << k.name;
        EXPECT_TRUE(fx.gestures->isCapturingText()) << k.name;
        if (k.newerGestureFirst) {
            fx.press(fx.origin());
            EXPECT_EQ(fx.captureCancels, 1) << k.name;
        }
        fx.pendingCapture(k.outcome);
        // Only a script that gets its text waits to be handed over.
        EXPECT_EQ(fx.handOverNow(), !k.script.isEmpty()) << k.name;
        EXPECT_FALSE(fx.gestures->isHandingOver()) << k.name;
        EXPECT_EQ(fx.scripts.isEmpty() ? QString() : fx.scripts.first(), k.script) << k.name;
        EXPECT_EQ(fx.alerts.size(), k.alerts) << k.name;
    }
}

TEST(GestureController, EachOpeningReadsTheFrontApplicationOnceAndReflectsTheConfigurationThen)
{
    Fixture fx;
    fx.gesture(0);
    EXPECT_EQ(fx.contextReads, 1); // at the press, not again at the threshold or per step
    ASSERT_TRUE(fx.handOverNow());
    EXPECT_EQ(fx.executed, QList<QString>{"A"});

    // A change between two openings shows at the next one; a modifier drag reads once too.
    fx.configuration.wheelEnabled = false;
    fx.gesture(0);
    EXPECT_EQ(fx.contextReads, 2);
    EXPECT_EQ(fx.watch.replayedPresses.size(), 1); // the switched-off wheel did not open
    fx.configuration.wheelEnabled = true;
    const QPointF o = fx.origin();
    fx.gestures->beginModifierDrag(o);
    fx.gestures->updateModifierDrag(polar(o, 30, 36));
    fx.gestures->updateModifierDrag(polar(o, 90, 36 + 72));
    fx.gestures->updateModifierDrag(polar(o, 90, 36 + 72));
    fx.gestures->endModifierDrag(polar(o, 90, 36 + 72));
    fx.settle();
    EXPECT_EQ(fx.contextReads, 3);
}

TEST(GestureController, TheFileManagerFolderIsAwaitedWithoutBlockingAndANewGestureDropsIt)
{
    struct Case
    {
        const char *name;
        std::optional<QString> answer;
        bool newerGestureFirst;
        QString workingDirectory; // handed to the script; empty: the script never runs
    };
    const Case cases[] = {
        {"a folder found", QStringLiteral("/srv/项目"), false, QStringLiteral("/srv/项目")},
        {"nothing found or out of time", std::nullopt, false, QStringLiteral("-")},
        {"a newer gesture drops the lookup", QStringLiteral("/srv/项目"), true, QString()},
    };
    for (const Case &k : cases) {
        Fixture fx;
        fx.configuration.actions[2].shellWorkingDirectoryMode = ShellWorkingDirectoryMode::finderAtRuntime;
        fx.gesture(2);
        ASSERT_TRUE(fx.pendingFolderLookup) << k.name;
        // The wheel stays up while the answer is outstanding; the loop goes on and the
        // gesture itself is over.
        fx.settle();
        EXPECT_FALSE(fx.gestures->isHandingOver()) << k.name;
        EXPECT_TRUE(fx.gestures->isLookingUpFinderFolder()) << k.name;
        EXPECT_TRUE(fx.gestures->isWheelVisible()) << k.name;
        EXPECT_TRUE(fx.overlay.panel()->isVisible()) << k.name;
        EXPECT_EQ(fx.gestures->state().phase, GestureController::Phase::idle) << k.name;
        EXPECT_TRUE(fx.scripts.isEmpty()) << k.name;
        if (k.newerGestureFirst) {
            fx.press(fx.origin());
            EXPECT_EQ(fx.folderLookupCancels, 1) << k.name;
            EXPECT_FALSE(fx.gestures->isWheelVisible()) << k.name;
        }
        std::exchange(fx.pendingFolderLookup, nullptr)(k.answer);
        EXPECT_EQ(fx.handOverNow(), !k.workingDirectory.isEmpty()) << k.name;
        EXPECT_FALSE(fx.gestures->isLookingUpFinderFolder()) << k.name;
        EXPECT_EQ(fx.workingDirectories.isEmpty() ? QString() : fx.workingDirectories.first(),
                  k.workingDirectory) << k.name;
        EXPECT_LE(fx.scripts.size(), 1) << k.name;
        if (!k.newerGestureFirst) {
            EXPECT_FALSE(fx.gestures->isWheelVisible()) << k.name;
        }
    }
}

namespace {

// Sectors whose first frame stays as drawn (no monitor's figures).
AppConfiguration stillWheel()
{
    Builder b;
    for (const char *label : {"复制", "粘贴", "撤销"})
        b.addAction(action(QString::fromUtf8(label)));
    b.addAction(action(QStringLiteral("便签"), ActionType::stickyNote));
    return b.build();
}

} // namespace

TEST(GestureOpeningAhead, AGestureOnItsWayTakesTheScreenUnderItsWheelThenDrawsItsFirstFrame)
{
    // The wheel is centred on the press: its window's place is known there. The copy of
    // the screen under it is taken (and frosted) once the held button has travelled a
    // quarter of the way, and the wheel's first frame is drawn over it once it has
    // travelled three quarters, not once the threshold is crossed: a press that slips less
    // and is let go pays for the copy alone. A monitor's figures change until the wheel
    // shows: that wheel's first frame is drawn when it opens.
    for (const bool monitor : {false, true}) {
        SCOPED_TRACE(monitor ? "a wheel with a monitor sector" : "a wheel of actions");
        Fixture fx;
        if (!monitor)
            fx.configuration = stillWheel();
        const QPointF o = fx.origin();
        fx.press(o);
        fx.drag(o + QPointF(0, -5));
        EXPECT_TRUE(fx.screenCopies.isEmpty()) << "prepared before a quarter of the way";
        fx.drag(o + QPointF(0, -6));
        ASSERT_EQ(fx.screenCopies.size(), 1) << "the gesture on its way took no copy of the screen";
        const std::optional<QRect> prepared = fx.overlay.preparedFrame();
        ASSERT_TRUE(prepared);
        EXPECT_EQ(fx.screenCopies.first(), *prepared);
        EXPECT_TRUE(fx.overlay.hostingView()->hasBackdrop());
        EXPECT_FALSE(fx.overlay.panel()->isVisible());
        fx.drag(o + QPointF(0, -15));
        EXPECT_FALSE(fx.overlay.hostingView()->hasFirstFrameAhead()) << "drawn before three quarters of the way";
        fx.drag(o + QPointF(0, -18));
        EXPECT_EQ(fx.overlay.hostingView()->hasFirstFrameAhead(), !monitor);
        fx.drag(o + QPointF(0, -20));
        EXPECT_EQ(fx.screenCopies.size(), 1) << "prepared again";
        fx.drag(o + QPointF(0, -30));
        ASSERT_TRUE(fx.gestures->isWheelVisible());
        EXPECT_EQ(fx.overlay.panelFrame(), *prepared);
        EXPECT_EQ(fx.screenCopies.size(), 1) << "the opening copied the screen again";
        EXPECT_TRUE(fx.overlay.hostingView()->hasBackdrop());
        EXPECT_FALSE(fx.overlay.preparedFrame());
        fx.release(o + QPointF(0, -30));
        EXPECT_EQ(fx.watch.replayClickCount, 0);
    }
}

TEST(GestureOpeningAhead, TheStepThatCrossesTheThresholdNeverWaitsForWorkAhead)
{
    // Steps that come together (the program was busy: the first copy after a start is
    // slow) are handled before the work ahead they would ask for: the one that crosses the
    // threshold opens the wheel, which then does that work itself, once.
    const struct
    {
        const char *what;
        QList<double> settledSteps; // each handled before the next comes
        QList<double> stepsTogether;
        int copies;
        bool copiedAhead; // the copy the opening shows was taken before the threshold
    } cases[] = {
        {"all steps at once", {}, {6, 15, 30}, 1, false},
        {"the copy taken, the rest at once", {6}, {15, 20, 30}, 1, true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        Fixture fx;
        fx.configuration = stillWheel();
        const QPointF o = fx.origin();
        fx.press(o);
        for (const double y : k.settledSteps)
            fx.drag(o + QPointF(0, -y));
        EXPECT_EQ(fx.screenCopies.size(), k.copiedAhead ? 1 : 0);
        for (const double y : k.stepsTogether)
            fx.watch.drag(o + QPointF(0, -y));
        fx.settle();
        ASSERT_TRUE(fx.gestures->isWheelVisible());
        EXPECT_EQ(fx.screenCopies.size(), k.copies);
        EXPECT_FALSE(fx.overlay.hostingView()->hasFirstFrameAhead()) << "a frame was drawn ahead after the threshold";
        EXPECT_FALSE(fx.overlay.preparedFrame());
    }
}

TEST(GestureOpeningAhead, AGestureThatNeverBecomesAWheelLeavesNothingBehind)
{
    Fixture fx;
    fx.configuration = stillWheel();
    const QPointF o = fx.origin();
    fx.press(o);
    fx.drag(o + QPointF(10, 0));
    fx.drag(o + QPointF(20, 0));
    ASSERT_EQ(fx.screenCopies.size(), 1);
    ASSERT_TRUE(fx.overlay.hostingView()->hasFirstFrameAhead());
    fx.release(o + QPointF(20, 0));
    EXPECT_EQ(fx.watch.replayClickCount, 1); // the application gets its click
    EXPECT_FALSE(fx.overlay.preparedFrame());
    EXPECT_FALSE(fx.overlay.hostingView()->hasBackdrop()) << "the copy of the screen was kept";
    EXPECT_FALSE(fx.overlay.hostingView()->hasFirstFrameAhead()) << "the first frame was kept";
    // The next gesture, elsewhere, opens its wheel over a copy of its own.
    const QPointF elsewhere = o + QPointF(-60, 40);
    fx.press(elsewhere);
    fx.drag(elsewhere + QPointF(12, 0));
    fx.drag(elsewhere + QPointF(30, 0));
    ASSERT_TRUE(fx.gestures->isWheelVisible());
    ASSERT_EQ(fx.screenCopies.size(), 2);
    EXPECT_EQ(fx.screenCopies.last(), fx.overlay.panelFrame());
    EXPECT_NEAR(QRectF(fx.overlay.panelFrame()).center().x(), elsewhere.x(), 0.51);
    EXPECT_NEAR(QRectF(fx.overlay.panelFrame()).center().y(), elsewhere.y(), 0.51);
    // A modifier drag that is let go before the threshold leaves nothing either.
    fx.release(elsewhere + QPointF(30, 0));
    fx.overlay.hideImmediately();
    fx.gestures->beginModifierDrag(o);
    fx.gestures->updateModifierDrag(o + QPointF(0, 8));
    fx.settle();
    ASSERT_EQ(fx.screenCopies.size(), 3);
    fx.gestures->endModifierDrag(o + QPointF(0, 8));
    EXPECT_FALSE(fx.overlay.preparedFrame());
    EXPECT_FALSE(fx.overlay.hostingView()->hasBackdrop());
}

TEST(GestureOpeningAhead, GesturesThatMustNotCopyTheScreen)
{
    const struct
    {
        const char *what;
        std::function<void(Fixture &)> before;
        std::function<void(Fixture &, QPointF)> gesture;
        bool prepared; // the gesture still knows its window's place ahead
        int replayed;         // clicks handed to the application so far
    } cases[] = {
        {"a click that stays put (a middle click that pastes)", [](Fixture &) {},
         [](Fixture &fx, QPointF o) {
             fx.press(o);
             fx.drag(o + QPointF(3, -3));
             fx.release(o + QPointF(3, -3));
         },
         false, 1},
        {"the front application's wheel is off: the press goes to it at once",
         [](Fixture &fx) { fx.configuration.wheelEnabled = false; },
         [](Fixture &fx, QPointF o) {
             fx.press(o);
             fx.drag(o + QPointF(10, 0));
         },
         false, 0},
        {"a compositor blends the wheel over the screen", [](Fixture &fx) { fx.compositing = true; },
         [](Fixture &fx, QPointF o) {
             fx.press(o);
             fx.drag(o + QPointF(10, 0));
             fx.drag(o + QPointF(15, 0));
         },
         true, 0},
        {"the release came with the step: its click goes out first", [](Fixture &) {},
         [](Fixture &fx, QPointF o) {
             fx.press(o);
             fx.pointer.pos = o + QPointF(10, 0);
             fx.watch.drag(o + QPointF(10, 0));
             fx.watch.release(o + QPointF(10, 0));
             fx.settle();
         },
         false, 1},
        {"a wheel shows already (a modifier drag's)",
         [](Fixture &fx) {
             fx.gestures->beginModifierDrag(fx.origin() + QPointF(-100, 0));
             fx.gestures->updateModifierDrag(fx.origin() + QPointF(-60, 0));
             fx.screenCopies.clear();
         },
         [](Fixture &fx, QPointF o) {
             fx.press(o);
             fx.drag(o + QPointF(10, 0));
         },
         false, 0},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        Fixture fx;
        fx.configuration = stillWheel();
        k.before(fx);
        k.gesture(fx, fx.origin());
        EXPECT_TRUE(fx.screenCopies.isEmpty());
        EXPECT_EQ(fx.watch.replayClickCount, k.replayed);
        EXPECT_EQ(fx.overlay.preparedFrame().has_value(), k.prepared);
    }
}
