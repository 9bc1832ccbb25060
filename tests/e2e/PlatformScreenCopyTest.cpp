// The copy of the screen behind the wheel, read straight from a real X server: it must hold
// the very pixels Qt's grab of the screen gives, black beyond the screen's edges.
#include "platform/x11/X11ScreenCopy.h"
#include "support/ChildProcess.h"
#include "support/TestHelpers.h"
#include "support/XServer.h"

#include <QGuiApplication>
#include <QPainter>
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
    explicit ScreenCopyNoise(QSize size) : m_picture(size, QImage::Format_RGB32)
    {
        quint32 seed = 2024;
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

// Prints, for frames inside the screen and across each of its edges, "frame X Y W H
// size=WxH diff=D" (D the number of pixels in which the server's copy and Qt's grab
// differ; size 0x0 when the copy gave nothing), then "done N".
int screenCopyCompare(int argc, char **argv, const QStringList &)
{
    QGuiApplication app(argc, argv);
    QScreen *screen = QGuiApplication::primaryScreen();
    ScreenCopyNoise noise(screen->geometry().size());
    noise.setFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    noise.setGeometry(screen->geometry());
    noise.show();
    if (!QTest::qWaitForWindowExposed(&noise) || !QTest::qWaitFor([&] { return noise.paints > 0; }))
        return 1;
    // The paint has been handed to the server on Qt's connection: the copies, asked for
    // on that connection, come after it.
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
    for (const QRect &frame : frames) {
        const QImage copy = X11ScreenCopy::copyScreen(frame);
        const QImage grab = screen->grabWindow(0, frame.x() - s.x(), frame.y() - s.y(), frame.width(), frame.height())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
        int diff = 0;
        if (copy.size() == grab.size()) {
            for (int y = 0; y < copy.height(); ++y)
                for (int x = 0; x < copy.width(); ++x)
                    diff += copy.pixel(x, y) != grab.pixel(x, y);
        }
        std::printf("frame %d %d %d %d size=%dx%d format=%d diff=%d\n", frame.x(), frame.y(), frame.width(),
                    frame.height(), copy.width(), copy.height(), int(copy.format()), diff);
    }
    std::printf("done %d\n", int(frames.size()));
    std::fflush(stdout);
    return 0;
}

KV_TEST_HELPER(screen_copy_compare, screenCopyCompare);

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
        QStringLiteral("^frame (-?\\d+) (-?\\d+) (\\d+) (\\d+) size=(\\d+)x(\\d+) format=(\\d+) diff=(\\d+)$"));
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
