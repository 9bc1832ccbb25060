/*
 * Checks how copies of the program meet at one socket path: a copy first asks whether another
 * answers there, and listens itself when none does.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/SingleInstance.h"

TEST(SingleInstance, SecondStartAsksTheFirstToReopen)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/kestavon.sock");
    SingleInstance first(path);
    EXPECT_FALSE(first.notifyRunningInstance(200));   // nobody runs yet
    ASSERT_TRUE(first.listen());
    QSignalSpy reopen(&first, &SingleInstance::reopenRequested);

    SingleInstance second(path);
    EXPECT_TRUE(second.notifyRunningInstance(1000));
    // wait() runs the event loop and counts only signals emitted after it starts, so the request
    // must still be pending here.
    ASSERT_TRUE(reopen.wait(5000));
    EXPECT_EQ(reopen.count(), 1);
}

TEST(SingleInstance, StaleSocketOfAKilledCopyIsReplaced)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/kestavon.sock");
    {
        // A socket file that nobody listens on any more.
        SingleInstance dead(path);
        ASSERT_TRUE(dead.listen());
    }
    QFile stale(path);
    // Whether or not the destructor removed the socket file, something occupies the path: failing
    // that, an empty plain file.
    if (!stale.exists()) {
        stale.open(QIODevice::WriteOnly);
        stale.close();
    }
    SingleInstance next(path);
    EXPECT_FALSE(next.notifyRunningInstance(200));
    EXPECT_TRUE(next.listen());
}

TEST(SingleInstance, SocketLivesInTheRuntimeFolder)
{
    EXPECT_TRUE(SingleInstance::defaultSocketPath().startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")));
}
