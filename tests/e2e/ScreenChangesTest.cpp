// Screens changed on a real X server (RandR on Xvfb): a resize of the screen, and a
// monitor added and taken away again, reach the program's screen watch at once, through
// the window system's own notice. The watch has no timer of its own: what arrives here
// did not wait for the permission status's one-second poll.
#include "platform/ScreenParametersWatch.h"
#include "support/ChildProcess.h"
#include "support/TestHelpers.h"
#include "support/XServer.h"

#include <QApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// A program on the test desktop that prints what the screens look like after each notice.
int screenWatcher(int argc, char **argv, const QStringList &)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    ScreenParametersWatch watch;
    auto print = [](const char *what) {
        const QRect g = QGuiApplication::primaryScreen()->geometry();
        std::printf("%s screens=%lld primary=%dx%d\n", what, qlonglong(QGuiApplication::screens().size()),
                    g.width(), g.height());
        std::fflush(stdout);
    };
    QObject::connect(&watch, &ScreenParametersWatch::changed, [print] { print("changed"); });
    print("ready");
    return app.exec();
}

KV_TEST_HELPER(screen_watcher, screenWatcher);

} // namespace

TEST(ScreenChanges, AResizeAndAnAddedOrRemovedMonitorAreNoticedAtOnce)
{
    kvtest::XServer::Options options;
    options.size = QSize(1600, 1000);
    options.windowManager = false;
    kvtest::XServer x(options);
    ASSERT_TRUE(x.start()) << x.error().toStdString();
    kvtest::ChildProcess *watcher =
        x.spawn(kvtest::helperProgram(), kvtest::helperArguments(QStringLiteral("screen_watcher")));
    ASSERT_NE(watcher, nullptr);
    QString line;
    ASSERT_TRUE(watcher->waitForLine([](const QString &l) { return l.startsWith("ready"); }, 30000, &line));
    EXPECT_EQ(line, QStringLiteral("ready screens=1 primary=1600x1000"));

    // The screen goes to a smaller mode, as a user's display settings would do it.
    ASSERT_EQ(x.run("xrandr", {"--newmode", "kv1200", "0", "1200", "0", "0", "0", "800", "0", "0", "0"}), 0);
    ASSERT_EQ(x.run("xrandr", {"--addmode", "screen", "kv1200"}), 0);
    ASSERT_EQ(x.run("xrandr", {"--output", "screen", "--mode", "kv1200"}), 0);
    EXPECT_TRUE(watcher->waitForLine(
        [](const QString &l) { return l == QStringLiteral("changed screens=1 primary=1200x800"); }, 30000))
        << watcher->lines().join('\n').toStdString();

    // A second monitor appears beside the first (a RandR monitor of its own), then goes.
    ASSERT_EQ(x.run("xrandr", {"--setmonitor", "kvright", "600/160x800/210+600+0", "none"}), 0);
    EXPECT_TRUE(watcher->waitForLine([](const QString &l) { return l.startsWith("changed screens=2"); }, 30000))
        << watcher->lines().join('\n').toStdString();
    ASSERT_EQ(x.run("xrandr", {"--delmonitor", "kvright"}), 0);
    EXPECT_TRUE(watcher->waitForLine([](const QString &l) { return l.startsWith("changed screens=1"); }, 30000))
        << watcher->lines().join('\n').toStdString();
}
