// A window taller than the room fits the available area once its window manager has
// framed it, however late the frame is told: a window manager the test drives frames the
// window of a helper run of this binary (which installs the screen room as the program
// does) in the order and at the moment the test says.
#include "ScriptedWindowManager.h"

#include "support/ChildProcess.h"
#include "support/TestHelpers.h"
#include "support/XServer.h"

#include "ui/ScreenRoom.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMoveEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>

namespace {

void tell(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Tells the test what Qt made of the window manager's events, once the program's own
// handling of them is over: "moved X Y" for each place the window manager gave, "exposed"
// when the window maps.
class WindowEvents : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Move && event->spontaneous()) {
            const QPoint at = static_cast<QMoveEvent *>(event)->pos();
            QTimer::singleShot(0, this, [at] { tell(QStringLiteral("moved %1 %2").arg(at.x()).arg(at.y())); });
        } else if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            QTimer::singleShot(0, this, [] { tell(QStringLiteral("exposed")); });
        }
        return false;
    }
};

// A window 900 by 700 asked for at 150, 300, on a screen whose available area is 1280 by
// 680 (logical): "window ID" once shown, what WindowEvents tells, and "settled" once the
// screen room has stopped fitting it.
int roomWindow(int argc, char **argv, const QStringList &)
{
    QApplication app(argc, argv);
    ScreenRoom::installForApplication();
    QWidget window;
    window.setWindowTitle(QStringLiteral("room"));
    window.resize(900, 700);
    window.move(150, 300);
    window.show();
    WindowEvents events;
    window.windowHandle()->installEventFilter(&events);
    tell(QStringLiteral("window %1").arg(window.winId()));
    QTimer poll;
    bool settling = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (ScreenRoom::isSettling()) {
            settling = true;
        } else if (settling) {
            tell(QStringLiteral("settled"));
            poll.stop();
        }
    });
    poll.start(10);
    return app.exec();
}

KV_TEST_HELPER(screen_room_window, roomWindow);

// How the window manager frames the window.
enum class Framing {
    // Reparented into a frame not laid out yet (and told that place) before the frame is
    // told and mapped, as openbox does under load.
    reparentedFirst,
    // Mapped unframed; the frame it draws is told later, with no event but the property's.
    toldAfterMapping,
};

struct FramingCase
{
    const char *name;
    const char *scale;
    QSize screen; // screen pixels; the panel's strip of 40 at the bottom is kept free
    Framing framing;
};

void PrintTo(const FramingCase &c, std::ostream *out)
{
    *out << c.name;
}

// Waits until condition holds, reading what the helper says meanwhile (the window manager
// answers while the test waits); false after timeoutMs, a safety net.
bool waitFor(kvtest::ChildProcess &helper, const std::function<bool()> &condition, int timeoutMs = 60000)
{
    const QDeadlineTimer deadline(timeoutMs);
    QString line;
    while (!condition()) {
        if (deadline.hasExpired() || !helper.isRunning())
            return false;
        helper.readLine(&line, 20);
    }
    return true;
}

class ScreenRoomFraming : public ::testing::TestWithParam<FramingCase>
{
};

} // namespace

TEST_P(ScreenRoomFraming, AWindowFitsTheAreaOnceItsWindowManagerHasToldItsFrame)
{
    const FramingCase &c = GetParam();
    kvtest::XServer::Options options;
    options.size = c.screen;
    options.windowManager = false;
    kvtest::XServer x(options);
    ASSERT_TRUE(x.start()) << x.error().toStdString();
    const QRect area(0, 0, c.screen.width(), c.screen.height() - 40);
    // A frame with a taller title bar than the program guesses before it knows one.
    kvtest::ScriptedWindowManager wm(x.display(), area, QMargins(4, 60, 4, 4));
    ASSERT_TRUE(wm.start()) << wm.error().toStdString();

    kvtest::ChildProcess *helper =
        x.spawn(kvtest::helperProgram(), kvtest::helperArguments(QStringLiteral("screen_room_window")),
                {QStringLiteral("QT_SCALE_FACTOR=%1").arg(QLatin1String(c.scale))});
    ASSERT_NE(helper, nullptr);
    QString line;
    ASSERT_TRUE(helper->waitForLine([](const QString &l) { return l.startsWith(QLatin1String("window ")); }, 60000,
                                    &line));
    const unsigned long window = line.section(QLatin1Char(' '), 1).toULong();
    ASSERT_TRUE(waitFor(*helper, [&] { return wm.waitingToMap().contains(window); }))
        << "the window never asked to map";

    auto said = [helper](const QString &what) { return [helper, what] { return helper->lines().contains(what); }; };
    switch (c.framing) {
    case Framing::reparentedFirst:
        wm.beginFraming(window);
        ASSERT_TRUE(waitFor(*helper, said(QStringLiteral("moved 0 0"))))
            << "the place in the frame not laid out yet never reached the window";
        wm.finishFraming(window);
        break;
    case Framing::toldAfterMapping:
        wm.mapUnframed(window);
        ASSERT_TRUE(waitFor(*helper, said(QStringLiteral("exposed")))) << "the window never mapped";
        wm.tellFrame(window);
        break;
    }

    QRect frame;
    const bool inside = waitFor(*helper, [&] {
        frame = wm.frameOf(window);
        return area.contains(frame) && helper->lines().contains(QStringLiteral("settled"));
    });
    EXPECT_TRUE(area.contains(frame)) << "the frame is at " << frame.x() << "," << frame.y() << " " << frame.width()
                                      << "x" << frame.height() << " in an area " << area.width() << "x"
                                      << area.height();
    EXPECT_TRUE(inside) << "the window was not settled: " << helper->lines().join(QLatin1String(" | ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Frames, ScreenRoomFraming,
    ::testing::Values(FramingCase{"reparentedFirst_scale1", "1", {1280, 720}, Framing::reparentedFirst},
                      FramingCase{"reparentedFirst_scale1_5", "1.5", {1920, 1080}, Framing::reparentedFirst},
                      FramingCase{"toldAfterMapping_scale1", "1", {1280, 720}, Framing::toldAfterMapping}),
    [](const ::testing::TestParamInfo<FramingCase> &info) { return info.param.name; });
