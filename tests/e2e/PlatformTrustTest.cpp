// The trust probe on a real server: once the server has answered, whether it offers XInput2
// and XTest or not, the answer stands (its extensions never change while it runs), so the
// permission status can stop polling. A server that cannot be reached gives no answer yet.
#include "support/XServer.h"

#include "platform/x11/X11TrustProbe.h"

#include <gtest/gtest.h>

namespace {

TEST(PlatformTrust, TheServersAnswerStandsOnceGiven)
{
    struct Case
    {
        const char *name;
        QStringList xvfbArguments;
        bool askBeforeTheServerGoes;
        bool trusted;
        bool settled;
    };
    const Case cases[] = {
        {"server with XInput2 and XTest", {}, true, true, true},
        {"server without XTest", {QStringLiteral("-extension"), QStringLiteral("XTEST")}, true, false, true},
        {"server gone before the first question", {}, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::XServer::Options options;
        options.windowManager = false;
        options.xvfbArguments = c.xvfbArguments;
        kvtest::XServer x(options);
        ASSERT_TRUE(x.start()) << x.error().toStdString();
        X11TrustProbe probe(x.display());
        EXPECT_FALSE(probe.isSettled());
        if (c.askBeforeTheServerGoes) {
            EXPECT_EQ(probe.isTrusted(), c.trusted);
        }
        // Later questions are answered without the server.
        x.killServer();
        EXPECT_EQ(probe.isTrusted(), c.trusted);
        EXPECT_EQ(probe.isSettled(), c.settled);
    }
}

} // namespace
