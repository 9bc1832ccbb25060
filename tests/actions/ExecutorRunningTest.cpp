#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <condition_variable>
#include <mutex>

#include "actions/PlaybackControl.h"
#include "actions/ShortcutExecutionService.h"

namespace {

// A player whose playbacks stay "playing" until the test lets each one end. Every
// playback is numbered in start order; it records whether it saw a cancellation.
class HeldPlayer
{
public:
    ShortcutExecutionService::Player player()
    {
        return [this](const QString &field, PlaybackControl &control) {
            std::unique_lock lock(m_mutex);
            const int number = m_started++;
            m_fields.append(field);
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return m_released.contains(number); });
            m_sawCancel.append(control.isCancelled());
        };
    }

    void release(int number)
    {
        std::lock_guard lock(m_mutex);
        m_released.append(number);
        m_changed.notify_all();
    }

    void waitStarted(int count)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_started >= count; });
    }

    int started()
    {
        std::lock_guard lock(m_mutex);
        return m_started;
    }

    QStringList fields()
    {
        std::lock_guard lock(m_mutex);
        return m_fields;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_started = 0;
    QList<int> m_released;
    QStringList m_fields;
    QList<bool> m_sawCancel;
};

const QUuid kAction = QUuid::fromString(QStringLiteral("6F2A3C1E-1111-4C2B-9D3E-0A1B2C3D4E5F"));
const QUuid kOther = QUuid::fromString(QStringLiteral("6F2A3C1E-2222-4C2B-9D3E-0A1B2C3D4E5F"));

} // namespace

TEST(ShortcutExecution, SecondStartOfAPlayingActionIsIgnored)
{
    HeldPlayer held;
    ShortcutExecutionService service(held.player());
    QSignalSpy changed(&service, &ShortcutExecutionService::runningActionIDsChanged);
    QSignalSpy ended(&service, &ShortcutExecutionService::playbackEnded);

    service.run(kAction, QStringLiteral("cmd+c"));
    service.run(kAction, QStringLiteral("cmd+v"));
    service.run(kOther, QStringLiteral("cmd+x"));
    EXPECT_EQ(service.runningActionIDs(), (QSet<QUuid>{kAction, kOther}));
    EXPECT_EQ(changed.count(), 2);
    held.waitStarted(2);

    held.release(0);
    held.release(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() == 2; }));
    EXPECT_TRUE(service.runningActionIDs().isEmpty());
    EXPECT_EQ(held.started(), 2);
    EXPECT_TRUE(held.fields().contains(QStringLiteral("cmd+c")));
    EXPECT_FALSE(held.fields().contains(QStringLiteral("cmd+v")));

    // Once ended, the next release on the sector starts it again.
    service.run(kAction, QStringLiteral("cmd+v"));
    EXPECT_TRUE(service.isRunning(kAction));
    held.release(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() == 3; }));
    EXPECT_FALSE(service.isRunning(kAction));
}

TEST(ShortcutExecution, CancelForgetsAtOnceAndLateFinishKeepsNewerMark)
{
    HeldPlayer held;
    ShortcutExecutionService service(held.player());
    QSignalSpy ended(&service, &ShortcutExecutionService::playbackEnded);

    service.run(kAction, QStringLiteral("first"));
    held.waitStarted(1);
    service.cancel(kAction);
    EXPECT_FALSE(service.isRunning(kAction)); // idle at once, before the worker ends

    service.run(kAction, QStringLiteral("second"));
    held.waitStarted(2);
    EXPECT_TRUE(service.isRunning(kAction));

    // The cancelled playback ends late: the newer one keeps its mark.
    held.release(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() == 1; }));
    EXPECT_TRUE(service.isRunning(kAction));
    service.run(kAction, QStringLiteral("third")); // still ignored: it is playing
    EXPECT_EQ(held.started(), 2);

    held.release(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() == 2; }));
    EXPECT_FALSE(service.isRunning(kAction));
}

TEST(ShortcutExecution, CancelOfAnIdleActionChangesNothing)
{
    HeldPlayer held;
    ShortcutExecutionService service(held.player());
    QSignalSpy changed(&service, &ShortcutExecutionService::runningActionIDsChanged);
    service.cancel(kAction);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(service.runningActionIDs().isEmpty());
}

TEST(ShortcutExecution, CancelReachesThePlayback)
{
    std::atomic<bool> sawCancel = false;
    ShortcutExecutionService service([&](const QString &, PlaybackControl &control) {
        // A pause much longer than any test: only the cancellation ends it.
        control.sleepMs(600000);
        sawCancel = control.isCancelled();
    });
    QSignalSpy ended(&service, &ShortcutExecutionService::playbackEnded);
    service.run(kAction, QStringLiteral("cmd+c"));
    service.cancel(kAction);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() == 1; }));
    EXPECT_TRUE(sawCancel);
}
