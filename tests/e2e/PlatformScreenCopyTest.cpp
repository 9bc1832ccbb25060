// The copy of the screen behind the wheel, read straight from a real X server: it must hold
// the very pixels Qt's grab of the screen gives, black beyond the screen's edges.
#include "platform/x11/X11ScreenCopy.h"
#include "support/ChildProcess.h"
#include "support/TestHelpers.h"
#include "support/XServer.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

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

// The address of the X display socket number as libxcb tries it first on Linux: the
// abstract one.
socklen_t displaySocket(int number, sockaddr_un *address)
{
    *address = {};
    address->sun_family = AF_UNIX;
    const int length =
        std::snprintf(address->sun_path + 1, sizeof address->sun_path - 1, "/tmp/.X11-unix/X%d", number);
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + length);
}

// Relays every connection to the X server of display number `upstream` through a socket
// of its own, as a forwarded X socket does (ssh's forwarding of a Unix socket, a
// sandbox's X proxy): the client sees a local socket and a server that offers MIT-SHM
// 1.2, and the bytes pass, but not the file descriptors sent with them. The display name
// to connect through it; empty when no display number was free.
QString startDisplayRelay(int upstream)
{
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int number = -1;
    for (int n = 1000 + int(::getpid() % 4000), tries = 0; listener >= 0 && number < 0 && tries < 1000;
         ++n, ++tries) {
        sockaddr_un address;
        const socklen_t length = displaySocket(n, &address);
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))
            && ::bind(listener, reinterpret_cast<sockaddr *>(&address), length) == 0)
            number = n;
    }
    if (number < 0 || ::listen(listener, 4) != 0)
        return {};
    std::thread([listener, upstream] {
        std::vector<pollfd> watched{{listener, POLLIN, 0}};
        std::map<int, int> peer;
        char buffer[65536];
        for (;;) {
            if (::poll(watched.data(), watched.size(), -1) < 0)
                return;
            for (size_t i = 0; i < watched.size(); ++i) {
                if (!watched[i].revents)
                    continue;
                const int from = watched[i].fd;
                if (from == listener) {
                    const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                    sockaddr_un address;
                    const socklen_t length = displaySocket(upstream, &address);
                    if (client >= 0 && server >= 0
                        && ::connect(server, reinterpret_cast<sockaddr *>(&address), length) == 0) {
                        peer[client] = server;
                        peer[server] = client;
                        watched.push_back({client, POLLIN, 0});
                        watched.push_back({server, POLLIN, 0});
                    }
                    continue;
                }
                // read() takes the bytes alone: the kernel closes the descriptors sent with them.
                const ssize_t n = ::read(from, buffer, sizeof buffer);
                bool open = n > 0;
                for (ssize_t sent = 0, w = 0; open && sent < n; sent += w)
                    open = (w = ::write(peer[from], buffer + sent, size_t(n - sent))) > 0;
                if (!open) // one side is gone: so is the other
                    ::shutdown(peer[from], SHUT_RDWR);
            }
        }
    }).detach();
    return QStringLiteral(":%1").arg(number);
}

// Fills the root window of the display's first screen with seeded noise, straight from
// the connection c: no window of Qt's (whose backing store would share memory of its own).
bool paintRootNoise(xcb_connection_t *c)
{
    const xcb_screen_t *root = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const int width = root->width_in_pixels;
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, root->root, 0, nullptr);
    std::vector<quint32> band(size_t(width) * 32);
    quint32 seed = 31;
    for (int y = 0; y < root->height_in_pixels; y += 32) {
        const int rows = std::min(32, root->height_in_pixels - y);
        for (size_t i = 0; i < size_t(width) * rows; ++i)
            band[i] = (seed = seed * 1664525u + 1013904223u) >> 8;
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root->root, gc, quint16(width), quint16(rows), 0, qint16(y), 0,
                      root->root_depth, quint32(width * rows * 4), reinterpret_cast<const uint8_t *>(band.data()));
    }
    xcb_free_gc(c, gc);
    xcb_generic_error_t *error = nullptr;
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), &error)); // all of it drawn
    const bool drawn = !error;
    std::free(error);
    return drawn;
}

// Where the pixels of copy lie in this process: "fd" in a mapping of a memfd (memory
// handed to the server by file descriptor), "id" in a System V segment (handed by its id),
// "reply" elsewhere (the reply of a GetImage).
QString pixelsHome(const QImage &copy)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    const quintptr at = quintptr(copy.constBits());
    for (const QByteArray &line : maps.readAll().split('\n')) {
        // "start-end perms offset device inode path"
        const QString fields = QString::fromLocal8Bit(line).simplified();
        const QStringList range = fields.section(QLatin1Char(' '), 0, 0).split(QLatin1Char('-'));
        if (range.size() != 2 || at < range[0].toULongLong(nullptr, 16) || at >= range[1].toULongLong(nullptr, 16))
            continue;
        const QString path = fields.section(QLatin1Char(' '), 5);
        return path.startsWith(QLatin1String("/memfd:")) ? QStringLiteral("fd")
               : path.startsWith(QLatin1String("/SYSV")) ? QStringLiteral("id")
                                                         : QStringLiteral("reply");
    }
    return QStringLiteral("reply");
}

// Prints each message of the program's own ("Kestavon: ...") as "warning MESSAGE"; Qt's
// own go on to Qt's handler.
QtMessageHandler qtsHandler = nullptr;
void printOwnWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!message.startsWith(QLatin1String("Kestavon:"))) {
        qtsHandler(type, context, message);
        return;
    }
    std::printf("warning %s\n", qPrintable(message));
    std::fflush(stdout);
}

// Copies a small frame, then a larger one (the first copy let go of before the second:
// shared memory grows for it), over noise drawn on the root, and prints each as
// screen_copy_compare prints its frames, with where its pixels lie (pixelsHome) as the
// first word, then "done". With the argument "relay", Qt connects to the display through
// startDisplayRelay.
int screenCopyPaths(int argc, char **argv, const QStringList &args)
{
    qtsHandler = qInstallMessageHandler(printOwnWarnings);
    if (args.contains(QLatin1String("relay"))) {
        const QString display = qEnvironmentVariable("DISPLAY");
        const QString relay = startDisplayRelay(display.mid(display.indexOf(QLatin1Char(':')) + 1).toInt());
        if (relay.isEmpty())
            return 1;
        qputenv("DISPLAY", relay.toLocal8Bit());
    }
    QGuiApplication app(argc, argv);
    auto *x11 = app.nativeInterface<QNativeInterface::QX11Application>();
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!x11 || !paintRootNoise(x11->connection()))
        return 1;
    for (const QRect &frame : {QRect(40, 30, 200, 150), QRect(100, 90, 504, 504)}) {
        const QImage copy = X11ScreenCopy::copyScreen(frame);
        printCopyAgainstGrab(qPrintable(pixelsHome(copy)), frame, copy, screen);
    }
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}

KV_TEST_HELPER(screen_copy_paths, screenCopyPaths);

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

TEST(PlatformScreenCopy, HandsTheServerItsMemoryByFileDescriptorOrCopiesThroughTheConnection)
{
    // The server (Xvfb, MIT-SHM 1.2) is handed the shared memory itself, never the id of a
    // System V segment, which it would look up on its own side (behind a container's own
    // IPC namespace, another program's). Where shared memory is turned off as Qt's is, or
    // the file descriptor does not reach the server, the pixels come in the reply, told once.
    // Each copy holds the very pixels of Qt's grab.
    struct Case
    {
        const char *name;
        QStringList environment;
        QStringList arguments;
        const char *home;
        int warnings;
    };
    const QList<Case> cases = {
        {"a server that offers MIT-SHM 1.2", {}, {}, "fd", 0},
        {"QT_X11_NO_MITSHM=1", {"QT_X11_NO_MITSHM=1"}, {}, "reply", 0},
        {"QT_X11_NO_MITSHM=0, which Qt reads as no", {"QT_X11_NO_MITSHM=0"}, {}, "fd", 0},
        {"QT_XCB_NO_MITSHM set, even empty", {"QT_XCB_NO_MITSHM="}, {}, "reply", 0},
        {"a relay that passes no file descriptor", {}, {"relay"}, "reply", 1},
    };
    kvtest::XServer::Options options;
    options.windowManager = false;
    options.size = QSize(800, 600);
    kvtest::XServer x(options);
    ASSERT_TRUE(x.start()) << x.error().toStdString();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::ChildProcess *child = x.spawn(
            kvtest::helperProgram(), kvtest::helperArguments(QStringLiteral("screen_copy_paths"), c.arguments),
            c.environment);
        ASSERT_NE(child, nullptr);
        ASSERT_TRUE(child->waitForLine([](const QString &l) { return l == QLatin1String("done"); }, 60000))
            << child->lines().join(QLatin1String(" | ")).toStdString();
        EXPECT_EQ(child->waitForExit(30000), 0);
        const QList<CopyLine> copies = copyLines(child->lines());
        ASSERT_EQ(copies.size(), 2) << child->lines().join(QLatin1String(" | ")).toStdString();
        for (const CopyLine &copy : copies) {
            EXPECT_EQ(copy.what, QLatin1String(c.home)) << "the copy's pixels are not where they should be";
            EXPECT_EQ(copy.copy, copy.frame);
            EXPECT_EQ(copy.diff, 0) << "pixels differ from Qt's grab";
        }
        EXPECT_EQ(child->lines().filter(QRegularExpression(QStringLiteral("^warning "))).size(), c.warnings)
            << child->lines().join(QLatin1String(" | ")).toStdString();
    }
}
