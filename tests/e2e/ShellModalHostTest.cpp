// The modal host on a real X server: an alert raised while another program has the
// focus comes up in front of it, takes the keyboard, sits a tenth of the screen's height
// above the middle, and answers with the button's response; the window manager shows the
// title of a one-line result alert whole.
#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "support/ChildProcess.h"
#include "support/TestHelpers.h"
#include "support/XServer.h"
#include "ui/ModalHost.h"
#include "ui/ScreenRoom.h"

#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>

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

// How wide the title drawn in a window's title bar is, in screen pixels: the span of the
// columns where the bar has white (the title's ink in openbox's theme; its icon and
// buttons have none), or 0 before the window is framed.
int titleInkWidth(QWidget &window)
{
    const QRect frame = window.frameGeometry();
    const int bar = window.geometry().y() - frame.y();
    if (bar <= 0)
        return 0;
    const QImage image = window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), bar).toImage();
    int first = -1, last = -1;
    // Past the window's icon at the bar's left end.
    for (int x = int(2 * bar * image.devicePixelRatio()); x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() >= 250 && c.green() >= 250 && c.blue() >= 250) {
                first = first < 0 ? x : first;
                last = x;
            }
        }
    return first < 0 ? 0 : last - first + 1;
}

// A program on the test desktop, fitted as the program fits its windows: a window titled
// "Kestavon" far wider than its title, then a one-line result alert as a script's run
// shows it. It prints the width of the title each title bar shows once its window is
// active and framed: "titles <wide window> <alert>".
int resultAlertTitle(int argc, char **argv, const QStringList &)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    ScreenRoom::installForApplication();
    QWidget wide;
    wide.setWindowTitle(QStringLiteral("Kestavon"));
    wide.resize(600, 120);
    wide.show();
    int wideTitle = 0;
    bool alertOpen = false;
    // A title bar's title as the window manager draws it: the same at two turns in a row
    // (it draws a bar anew after the window's last change).
    int lastSeen = -1;
    auto steady = [&lastSeen](int seen) {
        const bool same = seen > 0 && seen == lastSeen;
        lastSeen = seen;
        return same;
    };
    auto settled = [](QWidget *w) {
        return w && w->isActiveWindow() && w->windowHandle() && w->windowHandle()->isExposed()
            && !ScreenRoom::isSettling() && w->geometry().y() > w->frameGeometry().y();
    };
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (!alertOpen) {
            wide.activateWindow();
            if (!settled(&wide) || !steady(wideTitle = titleInkWidth(wide)))
                return;
            alertOpen = true;
            lastSeen = -1;
            // Out of this timer's turn: the alert's own loop runs it again.
            QTimer::singleShot(0, &app, [&app] {
                runModalAlert([](ModalAlert &alert) {
                    alert.style = ModalAlert::Style::Informational;
                    alert.messageText = QStringLiteral("新脚本");
                    alert.informativeText = QStringLiteral("ok");
                });
                app.quit();
            });
            return;
        }
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!settled(box) || !steady(titleInkWidth(*box)))
            return;
        std::printf("titles %d %d\n", wideTitle, lastSeen);
        std::fflush(stdout);
        box->reject();
    });
    poll.start(100);
    return app.exec();
}

KV_TEST_HELPER(result_alert_title, resultAlertTitle);

// A one-line result alert shows its whole title "Kestavon" in openbox's title bar at scales
// 1 and 1.5 on 1280 by 720: as wide as the same title in a window far wider than it.
// (At 1 the alert was 159 pixels wide and its title read "Kes…on": openbox centres the
// title in the bar, so the three buttons on its right take as much room on its left.)
TEST(ShellModalHost, AResultAlertShowsItsWholeTitle)
{
    for (const char *scale : {"1", "1.5"}) {
        SCOPED_TRACE(testing::Message() << "at scale " << scale);
        kvtest::XServer::Options options;
        options.size = QSize(1280, 720);
        kvtest::XServer x(options);
        ASSERT_TRUE(x.start()) << x.error().toStdString();
        kvtest::ChildProcess *helper = x.spawn(kvtest::helperProgram(), kvtest::helperArguments(QStringLiteral("result_alert_title")),
                                               {QStringLiteral("QT_SCALE_FACTOR=") + QString::fromLatin1(scale)});
        ASSERT_NE(helper, nullptr);
        QString line;
        ASSERT_TRUE(helper->waitForLine([](const QString &l) { return l.startsWith(QStringLiteral("titles ")); }, 60000,
                                        &line))
            << helper->lines().join('\n').toStdString();
        const QStringList f = line.split(QLatin1Char(' '));
        ASSERT_EQ(f.size(), 3);
        EXPECT_GT(f[1].toInt(), 20) << "no title found in the wide window's title bar";
        EXPECT_EQ(f[2].toInt(), f[1].toInt()) << "the alert's title bar shows " << f[2].toInt()
                                              << " pixels of the title, not " << f[1].toInt();
    }
}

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
