// The modal host on a real X server: an alert raised while another program has the
// focus comes up in front of it, takes the keyboard, sits a tenth of the screen's height
// above the middle, and answers with the button's response.
#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "support/XServer.h"
#include "ui/ModalHost.h"

// Runs inside a child process on the X display (started by the test below).
TEST(ShellModalHostChild, DISABLED_RaiseAlert)
{
    const int response = runModalAlert([](ModalAlert &alert) {
        alert.messageText = QStringLiteral("运行该脚本？");
        alert.informativeText = QStringLiteral("E2E");
        alert.addButton(QStringLiteral("运行"));
        alert.addButton(QStringLiteral("取消"));
    });
    std::printf("response=%d\n", response);
    std::fflush(stdout);
}

namespace {

QString run(const QProcessEnvironment &env, const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

bool waitFor(const std::function<bool()> &condition, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (condition())
            return true;
        QThread::msleep(50);
    }
    return condition();
}

void stop(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(3000)) {
        p.kill();
        p.waitForFinished(3000);
    }
}

} // namespace

TEST(ShellModalHost, AlertComesUpInFrontOfTheFocusedProgram)
{
    QProcess xvfb;
    xvfb.setStandardErrorFile(QProcess::nullDevice());
    xvfb.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp", "-noreset"});
    ASSERT_TRUE(xvfb.waitForStarted(30000));
    QByteArray out;
    QDeadlineTimer deadline(60000);
    while (!out.contains('\n') && !deadline.hasExpired()) {
        xvfb.waitForReadyRead(100);
        out += xvfb.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains('\n'));
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QStringLiteral(":") + QString::fromLatin1(out.trimmed()));
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("XDG_DATA_HOME", home.path() + "/data");
    env.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");

    QProcess openbox, xterm, child;
    openbox.setProcessEnvironment(env);
    openbox.start(QStringLiteral("openbox"), {});
    // Up once it answers (see kvtest::waitForWindowManager): a window mapped before that
    // could stay unmapped.
    QString failure;
    ASSERT_TRUE(kvtest::waitForWindowManager(env.toStringList(), [&] {
        openbox.waitForFinished(0);
        return openbox.state() != QProcess::NotRunning;
    }, 60000, &failure)) << "openbox: " << failure.toStdString();
    xterm.setProcessEnvironment(env);
    xterm.start(QStringLiteral("xterm"), {"-title", "front-program"});
    ASSERT_TRUE(waitFor([&] { return run(env, "xdotool", {"getactivewindow", "getwindowname"}) == "front-program"; }, 30000));

    QProcessEnvironment childEnv = env;
    childEnv.insert("QT_QPA_PLATFORM", "xcb");
    child.setProcessEnvironment(childEnv);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=ShellModalHostChild.*"});
    ASSERT_TRUE(child.waitForStarted(5000));

    // The alert (titled with the program's name) takes the focus from the terminal.
    EXPECT_TRUE(waitFor([&] { return run(env, "xdotool", {"getactivewindow", "getwindowname"}) == "Kestavon"; }, 30000));
    const QString geometry = run(env, "xdotool", {"getactivewindow", "getwindowgeometry"});
    const QRegularExpressionMatch pos = QRegularExpression("Position: (\\d+),(\\d+)").match(geometry);
    const QRegularExpressionMatch size = QRegularExpression("Geometry: (\\d+)x(\\d+)").match(geometry);
    ASSERT_TRUE(pos.hasMatch() && size.hasMatch()) << geometry.toStdString();
    const int centreX = pos.captured(1).toInt() + size.captured(1).toInt() / 2;
    const int centreY = pos.captured(2).toInt() + size.captured(2).toInt() / 2;
    EXPECT_NEAR(centreX, 800, 40);
    EXPECT_NEAR(centreY, 500 - 100, 40);

    // Return presses the first button.
    run(env, "xdotool", {"key", "Return"});
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_TRUE(child.readAllStandardOutput().contains("response=1000"));

    stop(child);
    stop(xterm);
    stop(openbox);
    stop(xvfb);
}
