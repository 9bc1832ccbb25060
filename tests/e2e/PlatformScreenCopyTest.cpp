// The copy of the screen behind the wheel, read straight from a real X server: it must hold
// the very pixels Qt's grab of the screen gives, black beyond the screen's edges.
#include "platform/x11/X11ScreenCopy.h"
#include "support/ChildProcess.h"
#include "support/TestHelpers.h"
#include "support/XServer.h"

#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

// A window of seeded noise over the whole screen: any shift or wrong byte shows.
class ScreenCopyNoise : public QRasterWindow
{
public:
    explicit ScreenCopyNoise(QSize size, quint32 seed = 2024) : m_picture(size, QImage::Format_RGB32)
    {
        for (int y = 0; y < size.height(); ++y) {
            QRgb *row = reinterpret_cast<QRgb *>(m_picture.scanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                row[x] = qRgb(int(seed >> 24), int((seed >> 16) & 0xff), int((seed >> 8) & 0xff));
            }
        }
    }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).drawImage(0, 0, m_picture);
        ++paints;
    }

private:
    QImage m_picture;
};

// The number of pixels in which copy and Qt's grab of screen under frame (global
// coordinates) differ; -1 when their sizes differ.
int differingPixels(const QImage &copy, QScreen *screen, const QRect &frame)
{
    const QRect s = screen->geometry();
    const QImage grab = screen->grabWindow(0, frame.x() - s.x(), frame.y() - s.y(), frame.width(), frame.height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    if (copy.size() != grab.size())
        return -1;
    int diff = 0;
    for (int y = 0; y < copy.height(); ++y)
        for (int x = 0; x < copy.width(); ++x)
            diff += copy.pixel(x, y) != grab.pixel(x, y);
    return diff;
}

// Prints "WHAT X Y W H size=WxH format=F diff=D" for copy of frame (size 0x0 when the copy
// gave nothing; D as differingPixels gives it, -1 for no copy).
void printCopyAgainstGrab(const char *what, const QRect &frame, const QImage &copy, QScreen *screen)
{
    const int diff = copy.isNull() ? -1 : differingPixels(copy, screen, frame);
    std::printf("%s %d %d %d %d size=%dx%d format=%d diff=%d\n", what, frame.x(), frame.y(), frame.width(),
                frame.height(), copy.width(), copy.height(), int(copy.format()), diff);
    std::fflush(stdout);
}

// Shows noise over rect of screen and waits until it has been painted and handed to the
// server on Qt's connection (the copies, asked for on that connection, come after it).
bool showNoise(ScreenCopyNoise &noise, QScreen *screen, const QRect &rect)
{
    noise.setFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    noise.setScreen(screen);
    noise.setGeometry(rect);
    noise.show();
    return QTest::qWaitForWindowExposed(&noise) && QTest::qWaitFor([&] { return noise.paints > 0; });
}

// Prints, for frames inside the screen and across each of its edges, "frame X Y W H
// size=WxH diff=D" (D the number of pixels in which the server's copy and Qt's grab
// differ; size 0x0 when the copy gave nothing), then "done N".
int screenCopyCompare(int argc, char **argv, const QStringList &)
{
    QGuiApplication app(argc, argv);
    QScreen *screen = QGuiApplication::primaryScreen();
    ScreenCopyNoise noise(screen->geometry().size());
    if (!showNoise(noise, screen, screen->geometry()))
        return 1;
    const QRect s = screen->geometry();
    // Each around a point of the screen, as a wheel's window is around its press.
    const QList<QRect> frames = {
        QRect(100, 90, 504, 504),                            // inside
        QRect(s.left() - 200, 150, 504, 504),                // across the left edge
        QRect(s.right() - 300, 200, 504, 504),               // across the right edge
        QRect(300, s.top() - 100, 504, 504),                 // across the top
        QRect(320, s.bottom() - 300, 504, 504),              // across the bottom
        QRect(s.right() - 260, s.bottom() - 290, 504, 504),  // across a corner
    };
    for (const QRect &frame : frames)
        printCopyAgainstGrab("frame", frame, X11ScreenCopy::copyScreen(frame), screen);
    std::printf("done %d\n", int(frames.size()));
    std::fflush(stdout);
    return 0;
}

KV_TEST_HELPER(screen_copy_compare, screenCopyCompare);

// Sets the desktop's size with xrandr and waits until Qt's screen has it.
bool resizeDesktop(QScreen *screen, QSize size)
{
    const QString mode = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    return QProcess::execute(QStringLiteral("xrandr"), {QStringLiteral("-s"), mode}) == 0
           && QTest::qWaitFor([&] { return screen->geometry().size() == size; }, 30000);
}

// On a desktop started at 800 x 600 whose size then changes, as when a monitor is plugged
// in or a virtual machine's window is resized: the size Qt's connection was told when it
// opened is out of date. Prints "grown ..." (after a change to 1024 x 768) and "shrunk
// ..." (then to 640 x 480) as screen_copy_compare prints its frames, "beyond ..." for
// the server's copy of a frame that lies beyond the screen, then "done".
int screenCopyResized(int argc, char **argv, const QStringList &)
{
    QGuiApplication app(argc, argv);
    QScreen *screen = QGuiApplication::primaryScreen();
    auto *x11 = app.nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || screen->geometry().size() != QSize(800, 600) || !resizeDesktop(screen, QSize(1024, 768)))
        return 1;
    ScreenCopyNoise noise(screen->geometry().size(), 77);
    if (!showNoise(noise, screen, screen->geometry()))
        return 1;
    const QList<QRect> grown = {
        QRect(500, 100, 504, 504), // across the old right edge
        QRect(820, 300, 200, 200), // wholly beyond the old width
        QRect(100, 400, 504, 300), // across the old bottom edge
    };
    for (const QRect &frame : grown)
        printCopyAgainstGrab("grown", frame, X11ScreenCopy::copyScreen(frame), screen);
    if (!resizeDesktop(screen, QSize(640, 480)))
        return 1;
    const QList<QRect> shrunk = {
        QRect(300, 100, 504, 300), // across the new right edge
        QRect(100, 200, 300, 504), // across the new bottom edge
    };
    for (const QRect &frame : shrunk)
        printCopyAgainstGrab("shrunk", frame, X11ScreenCopy::copyScreen(frame), screen);
    // Inside the size the connection was told at its start, outside the screen's now.
    const QRect beyond(700, 100, 80, 80);
    printCopyAgainstGrab("beyond", beyond, X11ScreenCopy::copyRoot(x11->display(), beyond), screen);
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}

KV_TEST_HELPER(screen_copy_resized, screenCopyResized);

// On a display of two X screens, each a desktop of its own at the same coordinates: the
// default one 640 x 480, the other 1280 x 800. Prints "default ..." for a frame on the
// default screen and "other ..." for one on the other screen alone, as
// screen_copy_compare prints its frames, then "done"; "no other X screen" when Qt shows
// no screen of the other one.
int screenCopyOtherXScreen(int argc, char **argv, const QStringList &)
{
    QGuiApplication app(argc, argv);
    QScreen *primary = QGuiApplication::primaryScreen();
    QScreen *other = nullptr;
    for (QScreen *s : QGuiApplication::screens())
        if (!primary->virtualSiblings().contains(s))
            other = s;
    if (!other) {
        std::printf("no other X screen\n");
        std::fflush(stdout);
        return 1;
    }
    ScreenCopyNoise noise(primary->geometry().size(), 5);
    ScreenCopyNoise otherNoise(other->geometry().size(), 9);
    if (!showNoise(noise, primary, primary->geometry()) || !showNoise(otherNoise, other, other->geometry()))
        return 1;
    const QRect onDefault(100, 100, 300, 200);
    printCopyAgainstGrab("default", onDefault, X11ScreenCopy::copyScreen(onDefault), primary);
    const QRect onOther(800, 500, 300, 200); // beyond the default screen
    printCopyAgainstGrab("other", onOther, X11ScreenCopy::copyScreen(onOther), other);
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}

KV_TEST_HELPER(screen_copy_other_x_screen, screenCopyOtherXScreen);

// A copy line as the helpers print it: what, the frame, the copy's size and format, and
// the pixels in which it differs from Qt's grab (-1: no copy).
struct CopyLine
{
    QString what;
    QSize frame, copy;
    int format = 0;
    int diff = 0;
};

QList<CopyLine> copyLines(const QStringList &lines)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\w+) (-?\\d+) (-?\\d+) (\\d+) (\\d+) size=(\\d+)x(\\d+) format=(\\d+) diff=(-?\\d+)$"));
    QList<CopyLine> found;
    for (const QString &line : lines) {
        const auto m = pattern.match(line);
        if (m.hasMatch())
            found.append({m.captured(1), QSize(m.captured(4).toInt(), m.captured(5).toInt()),
                          QSize(m.captured(6).toInt(), m.captured(7).toInt()), m.captured(8).toInt(),
                          m.captured(9).toInt()});
    }
    return found;
}

// Runs helper on x until it prints "done"; its lines, empty when it did not get there.
QStringList runHelper(kvtest::XServer &x, const QString &helper)
{
    kvtest::ChildProcess *child = x.spawn(kvtest::helperProgram(), kvtest::helperArguments(helper));
    if (!child)
        return {};
    QString done;
    const bool finished =
        child->waitForLine([](const QString &l) { return l == QLatin1String("done"); }, 60000, &done);
    EXPECT_TRUE(finished) << child->lines().join(QLatin1String(" | ")).toStdString();
    EXPECT_EQ(child->waitForExit(30000), 0);
    return finished ? child->lines() : QStringList();
}

} // namespace

TEST(PlatformScreenCopy, HoldsThePixelsOfQtsGrabAndBlackBeyondTheScreen)
{
    kvtest::XServer::Options options;
    options.windowManager = false;
    kvtest::XServer x(options);
    ASSERT_TRUE(x.start()) << x.error().toStdString();
    kvtest::ChildProcess *helper =
        x.spawn(kvtest::helperProgram(), kvtest::helperArguments(QStringLiteral("screen_copy_compare")));
    ASSERT_NE(helper, nullptr);
    QString done;
    ASSERT_TRUE(helper->waitForLine([](const QString &l) { return l.startsWith(QLatin1String("done ")); }, 60000,
                                    &done))
        << helper->lines().join(QLatin1String(" | ")).toStdString();
    static const QRegularExpression frameLine(
        QStringLiteral("^frame (-?\\d+) (-?\\d+) (\\d+) (\\d+) size=(\\d+)x(\\d+) format=(\\d+) diff=(-?\\d+)$"));
    int frames = 0;
    for (const QString &line : helper->lines()) {
        const auto m = frameLine.match(line);
        if (!m.hasMatch())
            continue;
        ++frames;
        SCOPED_TRACE(line.toStdString());
        EXPECT_EQ(m.captured(5), m.captured(3)) << "the copy is not of the frame's size";
        EXPECT_EQ(m.captured(6), m.captured(4));
        EXPECT_EQ(m.captured(7).toInt(), int(QImage::Format_RGB32));
        EXPECT_EQ(m.captured(8).toInt(), 0) << "pixels differ from Qt's grab";
    }
    EXPECT_EQ(done, QStringLiteral("done %1").arg(frames));
    EXPECT_GT(frames, 0);
    EXPECT_EQ(helper->waitForExit(30000), 0);
}

TEST(PlatformScreenCopy, FollowsTheDesktopsSizeWhenItChangesAfterTheStart)
{
    // The copy reads the screen at the size it has now: a desktop that grew shows its
    // pixels beyond the old edge (not black), one that shrank is read inside its new edge
    // (not left to Qt's slower grab), and a frame wholly beyond it gives no copy (Qt's grab
    // is taken).
    kvtest::XServer::Options options;
    options.windowManager = false;
    options.resizable = true;
    options.size = QSize(800, 600);
    kvtest::XServer x(options);
    ASSERT_TRUE(x.start()) << x.error().toStdString();
    const QStringList lines = runHelper(x, QStringLiteral("screen_copy_resized"));
    ASSERT_FALSE(lines.isEmpty());
    int copies = 0;
    for (const CopyLine &line : copyLines(lines)) {
        SCOPED_TRACE(line.what.toStdString());
        if (line.what == QLatin1String("beyond")) {
            EXPECT_EQ(line.copy, QSize(0, 0)) << "a frame beyond the screen was copied";
            continue;
        }
        ++copies;
        EXPECT_EQ(line.copy, line.frame) << "the copy is not of the frame's size";
        EXPECT_EQ(line.format, int(QImage::Format_RGB32));
        EXPECT_EQ(line.diff, 0) << "pixels differ from Qt's grab";
    }
    EXPECT_EQ(copies, 5);
}

TEST(PlatformScreenCopy, ReadsOnlyTheDefaultXScreen)
{
    // A frame on another X screen of the display is left to Qt's grab, which reads that
    // screen; one on the default screen is copied as before.
    kvtest::XServer::Options options;
    options.windowManager = false;
    options.size = QSize(640, 480);
    options.xvfbArguments = {QStringLiteral("-screen"), QStringLiteral("1"), QStringLiteral("1280x800x24")};
    kvtest::XServer x(options);
    ASSERT_TRUE(x.start()) << x.error().toStdString();
    const QStringList lines = runHelper(x, QStringLiteral("screen_copy_other_x_screen"));
    ASSERT_FALSE(lines.isEmpty());
    const QList<CopyLine> copies = copyLines(lines);
    ASSERT_EQ(copies.size(), 2) << lines.join(QLatin1String(" | ")).toStdString();
    EXPECT_EQ(copies[0].what, QStringLiteral("default"));
    EXPECT_EQ(copies[0].copy, copies[0].frame);
    EXPECT_EQ(copies[0].diff, 0) << "pixels differ from Qt's grab";
    EXPECT_EQ(copies[1].what, QStringLiteral("other"));
    EXPECT_EQ(copies[1].copy, QSize(0, 0)) << "the default screen was copied for a frame on another one";
}
