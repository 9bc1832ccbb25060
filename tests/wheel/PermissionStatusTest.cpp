#include "fakes/FakeTrustProbe.h"
#include "support/ManualDebounceTimer.h"
#include "platform/ScreenParametersWatch.h"
#include "wheel/PermissionStatus.h"

#include <QGuiApplication>
#include <QScreen>

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

TEST(PermissionStatus, GrantStartsBothControllersOnceAndRecordsTheMilestone)
{
    FakeTrustProbe trust;
    trust.trusted = false;
    int gestures = 0, modifier = 0;
    QStringList milestones;
    QStringList opened;
    PermissionStatus status({&trust, [&] { ++gestures; }, [&] { ++modifier; },
                             [&](const QString &m) { milestones << m; },
                             [&](const QString &a) { opened << a; return false; }, nullptr, {}});
    EXPECT_FALSE(status.isAccessibilityGranted());
    QSignalSpy spy(&status, &PermissionStatus::isAccessibilityGrantedChanged);
    status.refresh();
    EXPECT_EQ(spy.count(), 0); // the same answer is no change
    trust.trusted = true;
    status.refresh();
    status.refresh();
    EXPECT_TRUE(status.isAccessibilityGranted());
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(gestures, 1);
    EXPECT_EQ(modifier, 1);
    EXPECT_EQ(milestones, QStringList{"accessibility_granted"});
    // Revoking only turns the flag off.
    trust.trusted = false;
    status.refresh();
    EXPECT_FALSE(status.isAccessibilityGranted());
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(gestures, 1);
    status.openAccessibilitySettings();
    EXPECT_EQ(opened.size(), 1);
}

TEST(PermissionStatus, MonitoringPollsAndStops)
{
    FakeTrustProbe trust;
    trust.trusted = false;
    int starts = 0;
    std::function<void()> poll; // the wait before the next poll, fired by hand
    PermissionStatus::Environment env{&trust, [&] { ++starts; }, {}, {}, {}, nullptr, {}};
    env.pollTimer = [&] { return std::make_unique<kvtest::ManualTimer>(&poll); };
    PermissionStatus status(env);
    status.startMonitoring();
    status.startMonitoring();
    EXPECT_TRUE(status.isMonitoring());
    EXPECT_EQ(status.observerCount(), 2);
    ASSERT_TRUE(poll);
    trust.trusted = true;
    std::exchange(poll, nullptr)(); // one poll
    EXPECT_FALSE(status.isAccessibilityGranted()) << "the check runs on a later turn of the loop";
    ASSERT_TRUE(QTest::qWaitFor([&] { return status.isAccessibilityGranted(); }));
    EXPECT_EQ(starts, 1);
    ASSERT_TRUE(poll) << "the poll goes on";
    std::exchange(poll, nullptr)();
    QCoreApplication::processEvents();
    EXPECT_EQ(starts, 1);
    status.stopMonitoring();
    EXPECT_FALSE(status.isMonitoring());
    EXPECT_EQ(status.observerCount(), 0);
    EXPECT_FALSE(poll) << "no poll waits after the stop";
}

// Listeners redraw or rebuild on the signal: a steady answer, polled or checked on demand,
// tells them nothing; only a change of the answer does, once.
TEST(PermissionStatus, ObserversHearOfChangesOnly)
{
    struct Case
    {
        const char *name;
        bool start;
        QList<bool> answers; // one refresh each
        int announcements;
    };
    const Case cases[] = {
        {"granted throughout", true, {true, true, true, true}, 0},
        {"missing throughout", false, {false, false, false}, 0},
        {"granted later", false, {false, true, true, true}, 1},
        {"withdrawn later", true, {true, false, false}, 1},
        {"granted, withdrawn, granted", false, {true, false, true, true}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeTrustProbe trust;
        trust.trusted = c.start;
        PermissionStatus status({&trust, {}, {}, {}, {}, nullptr, {}});
        QSignalSpy spy(&status, &PermissionStatus::isAccessibilityGrantedChanged);
        for (bool answer : c.answers) {
            trust.trusted = answer;
            status.refresh();
            EXPECT_EQ(status.isAccessibilityGranted(), answer);
        }
        EXPECT_EQ(spy.count(), c.announcements);
    }
}

// The once-a-second poll runs for as long as monitoring does, whether the probe's answer
// can still change or not (a settled answer makes each check a flag read); activation and
// screen changes check too.
TEST(PermissionStatus, TheOnceASecondPollRunsWhileMonitoringWhateverTheAnswer)
{
    struct Case
    {
        const char *name;
        bool settled;
    };
    const Case cases[] = {
        {"settled answer", true},
        {"answer may change", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeTrustProbe trust;
        trust.settled = c.settled;
        ScreenParametersWatch screens;
        PermissionStatus::Environment env{&trust, {}, {}, {}, {}, nullptr, {}};
        env.screens = &screens;
        PermissionStatus status(env);
        status.startMonitoring();
        EXPECT_TRUE(status.isMonitoring());
        EXPECT_EQ(status.observerCount(), 2);
        status.startMonitoring(); // a second start changes nothing
        EXPECT_TRUE(status.isMonitoring());
        EXPECT_EQ(status.observerCount(), 2);
        const int before = trust.queries;
        Q_EMIT screens.changed();
        QCoreApplication::processEvents();
        EXPECT_EQ(trust.queries, before + 1);
        status.stopMonitoring();
        EXPECT_FALSE(status.isMonitoring());
    }
}

TEST(PermissionStatus, AScreenChangeChecksAtOnceWithoutWaitingForThePoll)
{
    FakeTrustProbe trust;
    trust.trusted = false;
    int starts = 0;
    ScreenParametersWatch screens;
    PermissionStatus::Environment env{&trust, [&] { ++starts; }, {}, {}, {}, nullptr, {}};
    env.screens = &screens;
    PermissionStatus status(env);
    status.startMonitoring();
    EXPECT_EQ(status.observerCount(), 2);
    trust.trusted = true;
    const int before = trust.queries;
    // A screen added, removed or resized: one check on the next turn of the loop, not
    // inside the notification and long before the next poll.
    Q_EMIT screens.changed();
    EXPECT_EQ(trust.queries, before);
    QCoreApplication::processEvents();
    EXPECT_EQ(trust.queries, before + 1);
    EXPECT_TRUE(status.isAccessibilityGranted());
    EXPECT_EQ(starts, 1);
    status.stopMonitoring();
    Q_EMIT screens.changed();
    QCoreApplication::processEvents();
    EXPECT_EQ(trust.queries, before + 1);
}

TEST(PermissionStatus, TheScreenWatchGathersTheSignalsOfOneChange)
{
    // Offscreen screens cannot be resized from here; the real server's resize is in the
    // end-to-end tests. What one change emits (geometry and available geometry together)
    // is one notice.
    ScreenParametersWatch screens;
    QSignalSpy spy(&screens, &ScreenParametersWatch::changed);
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    Q_EMIT screen->geometryChanged(screen->geometry());
    Q_EMIT screen->availableGeometryChanged(screen->availableGeometry());
    EXPECT_EQ(spy.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 1);
    Q_EMIT screen->logicalDotsPerInchChanged(96);
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 2);
}
