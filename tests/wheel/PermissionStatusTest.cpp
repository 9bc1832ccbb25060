#include "fakes/FakeTrustProbe.h"
#include "wheel/PermissionStatus.h"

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
                             [&](const QString &a) { opened << a; return false; }});
    EXPECT_FALSE(status.isAccessibilityGranted());
    QSignalSpy spy(&status, &PermissionStatus::isAccessibilityGrantedChanged);
    status.refresh();
    EXPECT_EQ(spy.count(), 1); // announced on every refresh
    trust.trusted = true;
    status.refresh();
    status.refresh();
    EXPECT_TRUE(status.isAccessibilityGranted());
    EXPECT_EQ(gestures, 1);
    EXPECT_EQ(modifier, 1);
    EXPECT_EQ(milestones, QStringList{"accessibility_granted"});
    // Revoking only turns the flag off.
    trust.trusted = false;
    status.refresh();
    EXPECT_FALSE(status.isAccessibilityGranted());
    EXPECT_EQ(gestures, 1);
    status.openAccessibilitySettings();
    EXPECT_EQ(opened.size(), 1);
}

TEST(PermissionStatus, MonitoringPollsAndStops)
{
    FakeTrustProbe trust;
    trust.trusted = false;
    int starts = 0;
    PermissionStatus status({&trust, [&] { ++starts; }, {}, {}, {}});
    status.startMonitoring();
    status.startMonitoring();
    EXPECT_TRUE(status.isMonitoring());
    EXPECT_EQ(status.observerCount(), 2);
    trust.trusted = true;
    QTest::qWait(1150); // one poll
    EXPECT_TRUE(status.isAccessibilityGranted());
    EXPECT_EQ(starts, 1);
    status.stopMonitoring();
    EXPECT_FALSE(status.isMonitoring());
    EXPECT_EQ(status.observerCount(), 0);
}
