#include "app/QuitSignals.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHostInfo>
#include <QProcess>
#include <QSemaphore>
#include <gtest/gtest.h>

#include "online/NetworkClient.h"
#include "online/NetworkConnector.h"
#include "online/NetworkLookups.h"
#include "support/ChildProcess.h"
#include "support/TestHelpers.h"

#include <cerrno>
#include <csignal>
#include <cstdio>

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

// The program's start and end as main has them, with a request whose lookup never comes
// back: the name's (args: "name") or the desktop's proxy settings' ("proxy"). Says
// "looking up" once the lookup has begun; a SIGTERM quits it.
KV_TEST_HELPER(quit_while_looking_up, [](int argc, char **argv, const QStringList &args) {
    for (const char *variable : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                                 "no_proxy", "NO_PROXY"})
        qunsetenv(variable);
    // Straight to the name, or the desktop decides the route.
    if (args.value(0) == QLatin1String("name"))
        qputenv("no_proxy", "*");
    const auto neverComesBack = [] {
        std::puts("looking up");
        std::fflush(stdout);
        QSemaphore().acquire();
    };
    int code = 0;
    {
        QApplication app(argc, argv);
        QuitSignals::install(app);
        NetworkClient network;
        network.setResolver(NetworkConnector::resolverOnThreads([neverComesBack](const QString &) {
            neverComesBack();
            return QHostInfo();
        }));
        network.setProxyLookup([neverComesBack](const QNetworkProxyQuery &) {
            neverComesBack();
            return QList<QNetworkProxy>();
        });
        network.send(NetworkRequest::get(QUrl(QStringLiteral("http://hanging.kestavon.test/")), 600000));
        code = app.exec();
    }
    NetworkLookups::endWithoutWaiting(code);
    return code;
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

TEST(QuitSignals, AQuitWhileALookupNeverComesBackEndsTheProgram)
{
    // As a resolver that does not answer, or a PAC server that keeps its connection
    // open: the lookup cannot be cancelled, and the program's end does not wait for it.
    for (const char *lookup : {"name", "proxy"}) {
        SCOPED_TRACE(lookup);
        kvtest::ChildProcess program;
        ASSERT_TRUE(program.start(kvtest::helperProgram(),
                                  kvtest::helperArguments(QStringLiteral("quit_while_looking_up"),
                                                          {QString::fromLatin1(lookup)})));
        ASSERT_TRUE(program.waitForLine([](const QString &line) { return line == QLatin1String("looking up"); }, 60000));
        ::kill(pid_t(program.pid()), SIGTERM);
        EXPECT_EQ(program.waitForExit(60000), 0) << "the program did not end while its lookup hung";
    }
}
