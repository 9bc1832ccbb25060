#include "app/QuitSignals.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

#include "support/TestHelpers.h"

#include <cerrno>
#include <csignal>

namespace {

// Installs the quit signals, then takes far more SIGTERMs than the socket between the
// handler and the event loop holds, without turning the loop once; each arrives where
// errno holds a value of the interrupted code's. Ends with 0 when the handler left errno
// as it was every time, 2 when it changed it; it never ends when the handler blocks.
KV_TEST_HELPER(quit_signal_flood, [](int argc, char **argv, const QStringList &) {
    QCoreApplication app(argc, argv);
    QuitSignals::install(app);
    for (int i = 0; i < 100000; ++i) {
        errno = ERANGE;
        ::raise(SIGTERM);
        if (errno != ERANGE)
            return 2;
    }
    return 0;
});

} // namespace

TEST(QuitSignals, SignalsFasterThanTheLoopNeitherBlockNorChangeErrno)
{
    QProcess helper;
    helper.start(kvtest::helperProgram(), kvtest::helperArguments(QStringLiteral("quit_signal_flood")));
    ASSERT_TRUE(helper.waitForStarted(30000));
    const bool ended = helper.waitForFinished(60000);
    if (!ended) {
        helper.kill();
        helper.waitForFinished(10000);
    }
    ASSERT_TRUE(ended) << "the signal handler blocked once the socket was full";
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 0) << "the signal handler changed errno";
}
