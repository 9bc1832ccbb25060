// Screens changed on a real X server (RandR on Xvfb): a resize of the screen, and a
// monitor added and taken away again, reach the program's screen watch at once, through
// the window system's own notice. The watch has no timer of its own: what arrives here
// did not wait for the permission status's one-second poll.
#include "online/InAppNoticeDetailView.h"
#include "platform/ScreenParametersWatch.h"
#include "support/ChildProcess.h"
#include "support/TestHelpers.h"
#include "support/XServer.h"
#include "ui/AlertLayout.h"
#include "ui/ScreenRoom.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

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

// A program on the test desktop with an alert (or, given "detail", a notice's detail panel
// over a window) open near the bottom right corner of its screen, fitted as the program
// fits its windows. It prints where the alert's frame lies, the screen's free area and
// whether the alert's text is in its scroll area whenever one changes:
// "alert x y w h in x y w h T". Given "wide", it goes to the bottom right corner of all
// the screens together, on the last monitor.
int alertOnChangingScreen(int argc, char **argv, const QStringList &args)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    ScreenRoom::installForApplication();
    QMessageBox message;
    QWidget host;
    InAppNotice notice;
    notice.title = QStringLiteral("通知");
    notice.body = QStringLiteral("第一行\n第二行\n第三行");
    InAppNoticeDetailView detail(notice, false, std::nullopt, &host);
    QWidget &box = args.contains(QStringLiteral("detail")) ? static_cast<QWidget &>(detail) : message;
    if (&box == &detail) {
        host.resize(600, 400);
        host.show();
    }
    AlertLayout::setIcon(message, QMessageBox::Information);
    message.setText(QStringLiteral("执行结果"));
    message.addButton(QStringLiteral("好"), QMessageBox::AcceptRole);
    // More lines than the shrunk screen holds: the text scrolls inside the alert.
    QStringList lines;
    for (int i = 1; i <= 40; ++i)
        lines << QStringLiteral("第 %1 行").arg(i);
    AlertLayout::setInformativeText(message, lines.join(QLatin1Char('\n')));
    box.show();
    // Where the frame lies. A frameless panel has none: its window manager may still put
    // it in a frame of no size, where Qt reads one of nonsense for a moment.
    auto frameOf = [&box, &detail] { return &box == &detail ? box.geometry() : box.frameGeometry(); };
    QString last;
    auto print = [&box, &message, &last, frameOf] {
        const QRect frame = frameOf();
        const QRect area = box.screen()->availableGeometry();
        const auto *scroll = box.findChild<QScrollArea *>(QStringLiteral("kestavonAlertText"));
        const bool textInArea = &box != &message
                                || (scroll && scroll->isVisible() && scroll->widget()
                                    && scroll->widget()->parentWidget() == scroll->viewport());
        const QString line = QStringLiteral("alert %1 %2 %3 %4 in %5 %6 %7 %8 %9")
                                 .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                                 .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height())
                                 .arg(textInArea ? 1 : 0);
        if (line != last) {
            last = line;
            std::printf("%s\n", qPrintable(line));
            std::fflush(stdout);
        }
    };
    // Once shown where the program puts it (exposed, and the program no longer fitting it),
    // the alert goes to the bottom right corner, as the user may drag it.
    bool moved = false;
    const bool wide = args.contains(QStringLiteral("wide"));
    auto moveOnce = [&box, &moved, frameOf, wide] {
        if (moved || !box.windowHandle() || !box.windowHandle()->isExposed() || ScreenRoom::isSettling())
            return;
        moved = true;
        const QRect area = wide ? box.screen()->virtualGeometry() : box.screen()->availableGeometry();
        const QRect frame = frameOf();
        box.move(area.right() - frame.width() - 20, area.bottom() - frame.height() - 20);
    };
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &box, moveOnce);
    QObject::connect(&poll, &QTimer::timeout, &box, print);
    poll.start(50);
    return app.exec();
}

KV_TEST_HELPER(alert_on_changing_screen, alertOnChangingScreen);

// A window on a desktop whose screen changes, fitted as the program fits its windows.
// Given "fullscreen" it asks to be full-screen once it is fitted. Once fitted it prints its
// id, its frame and client area and the screen's free area whenever one changes:
// "window ID x y w h client x y w h in x y w h".
int windowOnChangingScreen(int argc, char **argv, const QStringList &args)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    ScreenRoom::installForApplication();
    QWidget window;
    window.setWindowTitle(QStringLiteral("窗口"));
    window.resize(800, 600);
    window.show();
    bool asked = false;
    QString last;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        if (!window.windowHandle()->isExposed() || ScreenRoom::isSettling())
            return;
        if (!asked && args.contains(QStringLiteral("fullscreen"))) {
            asked = true;
            window.showFullScreen();
            return;
        }
        const QRect frame = window.frameGeometry();
        const QRect client = window.geometry();
        const QRect area = window.screen()->availableGeometry();
        const QString line = QStringLiteral("window %1 %2 %3 %4 %5 client %6 %7 %8 %9 in %10 %11 %12 %13")
                                 .arg(window.winId()).arg(frame.x()).arg(frame.y()).arg(frame.width())
                                 .arg(frame.height()).arg(client.x()).arg(client.y()).arg(client.width())
                                 .arg(client.height()).arg(area.x()).arg(area.y()).arg(area.width())
                                 .arg(area.height());
        if (line != last) {
            last = line;
            std::printf("%s\n", qPrintable(line));
            std::fflush(stdout);
        }
    });
    poll.start(50);
    return app.exec();
}

KV_TEST_HELPER(window_on_changing_screen, windowOnChangingScreen);

// A line of window_on_changing_screen, read.
struct WindowLine
{
    QString id;
    QRect frame;
    QRect client;
    QRect area;
};

std::optional<WindowLine> windowLine(const QString &line)
{
    const QStringList f = line.split(QLatin1Char(' '));
    if (f.size() != 16 || f[0] != QLatin1String("window"))
        return std::nullopt;
    return WindowLine{f[1], QRect(f[2].toInt(), f[3].toInt(), f[4].toInt(), f[5].toInt()),
                      QRect(f[7].toInt(), f[8].toInt(), f[9].toInt(), f[10].toInt()),
                      QRect(f[12].toInt(), f[13].toInt(), f[14].toInt(), f[15].toInt())};
}

// Whether the alert's frame in a line of alert_on_changing_screen is inside the free area
// the line gives.
bool inside(const QString &line)
{
    const QStringList f = line.split(QLatin1Char(' '));
    if (f.size() != 11 || f[0] != QLatin1String("alert"))
        return false;
    const QRect frame(f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt());
    const QRect area(f[6].toInt(), f[7].toInt(), f[8].toInt(), f[9].toInt());
    return area.contains(frame);
}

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

// An alert, or a notice's detail panel (frameless), open near the bottom of a screen that
// shrinks (1600 by 1000 to 1024 by 600, a resolution change) moves back into the screen's
// free area, as it is placed when it opens. (The alert stayed where it was, 124 pixels
// below the screen, its 好 out of sight; the panel too.)
class ScreenChangesOpen : public testing::TestWithParam<const char *>
{
};

INSTANTIATE_TEST_SUITE_P(Windows, ScreenChangesOpen, testing::Values("alert", "detail"));

TEST_P(ScreenChangesOpen, AnOpenAlertMovesIntoAShrunkScreen)
{
    kvtest::XServer::Options options;
    options.size = QSize(1600, 1000);
    kvtest::XServer x(options);
    ASSERT_TRUE(x.start()) << x.error().toStdString();
    kvtest::ChildProcess *alert = x.spawn(
        kvtest::helperProgram(),
        kvtest::helperArguments(QStringLiteral("alert_on_changing_screen"), {QString::fromLatin1(GetParam())}));
    ASSERT_NE(alert, nullptr);
    // At the bottom right corner of the large screen.
    ASSERT_TRUE(alert->waitForLine(
        [&](const QString &l) {
            const QStringList f = l.split(QLatin1Char(' '));
            return inside(l) && f[2].toInt() + f[4].toInt() > 900;
        },
        30000))
        << alert->lines().join('\n').toStdString();

    ASSERT_EQ(x.run("xrandr", {"--newmode", "kv1024", "0", "1024", "0", "0", "0", "600", "0", "0", "0"}), 0);
    ASSERT_EQ(x.run("xrandr", {"--addmode", "screen", "kv1024"}), 0);
    ASSERT_EQ(x.run("xrandr", {"--output", "screen", "--mode", "kv1024"}), 0);
    EXPECT_TRUE(alert->waitForLine(
        [&](const QString &l) { return l.endsWith(QStringLiteral(" in 0 0 1024 600 1")) && inside(l); }, 30000))
        << alert->lines().join('\n').toStdString();
}

// An alert open on a monitor that is taken away goes to the monitor that stays, and is
// fitted into its free area there. (It stayed partly beyond the right edge of the monitor
// left.)
TEST(ScreenChanges, AnAlertOnAMonitorTakenAwayMovesIntoTheOneLeft)
{
    kvtest::XServer::Options options;
    options.size = QSize(1600, 1000);
    kvtest::XServer x(options);
    ASSERT_TRUE(x.start()) << x.error().toStdString();
    // Two monitors side by side on the one screen.
    ASSERT_EQ(x.run("xrandr", {"--setmonitor", "kvleft", "800/210x1000/260+0+0", "screen"}), 0);
    ASSERT_EQ(x.run("xrandr", {"--setmonitor", "kvright", "800/210x1000/260+800+0", "none"}), 0);
    kvtest::ChildProcess *alert =
        x.spawn(kvtest::helperProgram(), kvtest::helperArguments(QStringLiteral("alert_on_changing_screen"),
                                                                 {QStringLiteral("alert"), QStringLiteral("wide")}));
    ASSERT_NE(alert, nullptr);
    // Near the bottom right corner of the right monitor.
    ASSERT_TRUE(alert->waitForLine(
        [&](const QString &l) {
            const QStringList f = l.split(QLatin1Char(' '));
            return inside(l) && f[6] == QLatin1String("800") && f[2].toInt() + f[4].toInt() > 900;
        },
        30000))
        << alert->lines().join('\n').toStdString();

    ASSERT_EQ(x.run("xrandr", {"--delmonitor", "kvright"}), 0);
    EXPECT_TRUE(alert->waitForLine(
        [&](const QString &l) { return l.endsWith(QStringLiteral(" in 0 0 800 1000 1")) && inside(l); }, 30000))
        << alert->lines().join('\n').toStdString();
}

// A window the user maximised, one made full-screen, or one minimised stays so through
// screen changes (1600 by 1000 to 1024 by 768, back, to 800 by 600): the window manager
// fits it to each screen, the program leaves it alone. (Either was made a framed 1020 by 732 window in the top-left
// corner, neither maximised nor full-screen, and stayed so on the large screen.) Given back
// on a screen too small for the place it had (800 by 600), un-maximised or un-minimised,
// it is fitted into the screen's free area.
class ScreenChangesState : public testing::TestWithParam<const char *>
{
};

INSTANTIATE_TEST_SUITE_P(States, ScreenChangesState, testing::Values("maximised", "fullscreen", "minimised"));

TEST_P(ScreenChangesState, AMaximisedFullScreenOrMinimisedWindowIsTheWindowManagers)
{
    const QLatin1String kind(GetParam());
    kvtest::XServer::Options options;
    options.size = QSize(1600, 1000);
    options.resizable = true;
    kvtest::XServer x(options);
    ASSERT_TRUE(x.start()) << x.error().toStdString();
    kvtest::ChildProcess *helper =
        x.spawn(kvtest::helperProgram(), kvtest::helperArguments(QStringLiteral("window_on_changing_screen"), {kind}));
    ASSERT_NE(helper, nullptr);
    // The window fills the whole screen (full-screen), or its frame covers the screen's free
    // area and the window lies in it (maximised; openbox puts the frame's borders beyond it).
    auto filled = [kind](const WindowLine &w, QSize screen) {
        return kind == QLatin1String("fullscreen")
            ? w.client == QRect(QPoint(), screen)
            : w.area.size() == screen && w.frame.contains(w.area) && w.area.contains(w.client);
    };
    const QString wanted = kind == QLatin1String("fullscreen")   ? QStringLiteral("_NET_WM_STATE_FULLSCREEN")
                           : kind == QLatin1String("minimised") ? QStringLiteral("_NET_WM_STATE_HIDDEN")
                                                                 : QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT, "
                                                                                  "_NET_WM_STATE_MAXIMIZED_HORZ");
    auto state = [&] {
        QString out;
        x.run("xprop", {"-id", windowLine(helper->lines().constFirst())->id, "_NET_WM_STATE"}, 10000, &out);
        return out;
    };
    auto resize = [&](QSize screen) {
        return x.run("xrandr", {"-s", QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height())});
    };
    // A double click on the title bar, as the user maximises a window and gives it back.
    auto doubleClickTitle = [&](const WindowLine &w) {
        const QPoint title(w.frame.center().x(), (w.frame.top() + w.client.top()) / 2);
        return x.run("xdotool", {"mousemove", QString::number(title.x()), QString::number(title.y())}) == 0
            && x.run("xdotool", {"click", "--repeat", "2", "--delay", "80", "1"}) == 0;
    };
    QString line;
    ASSERT_TRUE(helper->waitForLine([](const QString &l) { return windowLine(l).has_value(); }, 30000, &line));
    const WindowLine shown = *windowLine(line);
    if (kind == QLatin1String("maximised")) {
        ASSERT_TRUE(doubleClickTitle(shown));
    }
    if (kind == QLatin1String("minimised")) {
        ASSERT_EQ(x.run("xdotool", {"windowminimize", "--sync", shown.id}), 0);
    }
    // A minimised window is not shown: it tells nothing until it is given back.
    const QSize screens[] = {QSize(1600, 1000), QSize(1024, 768), QSize(1600, 1000), QSize(800, 600)};
    for (const QSize &screen : screens) {
        SCOPED_TRACE(testing::Message() << "on " << screen.width() << "x" << screen.height());
        if (&screen != &screens[0]) {
            ASSERT_EQ(resize(screen), 0);
        }
        // (A window asked to be full-screen is so by its first line.)
        const bool already = &screen == &screens[0] && filled(shown, screen);
        EXPECT_TRUE(kind == QLatin1String("minimised") || already
                    || helper->waitForLine(
                        [&](const QString &l) {
                            const auto w = windowLine(l);
                            return w && filled(*w, screen);
                        },
                        30000))
            << helper->lines().join('\n').toStdString();
        EXPECT_TRUE(state().contains(wanted)) << state().toStdString();
    }
    if (kind == QLatin1String("fullscreen"))
        return;
    // Given back on the small screen, where its old place does not fit.
    if (kind == QLatin1String("maximised")) {
        ASSERT_TRUE(doubleClickTitle(*windowLine(helper->lines().constLast())));
    }
    else {
        ASSERT_EQ(x.run("xdotool", {"windowactivate", shown.id}), 0);
    }
    EXPECT_TRUE(helper->waitForLine(
        [&](const QString &l) {
            const auto w = windowLine(l);
            return w && w->area == QRect(0, 0, 800, 600) && w->area.contains(w->frame) && !state().contains(wanted);
        },
        30000))
        << helper->lines().join('\n').toStdString();
}
