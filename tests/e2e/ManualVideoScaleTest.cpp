// The manual's videos as they reach the window on a real X server, at the scales of a
// desktop (QT_SCALE_FACTOR 1, 1.5 and 2) in light and dark: what the window holds where
// the video is matches the decoded picture scaled to cover the frame, the frame's corners
// are round (the window's background outside the curve), and nothing is painted outside
// the frame.
#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "app/LoopingVideoModule.h"
#include "app/UserManualMediaFrame.h"
#include "app/UserManualPage.h"
#include "media/VpxLoopingVideo.h"
#include "support/ChildProcess.h"
#include "support/TestHelpers.h"
#include "support/XServer.h"
#include "ui/AppearanceSettingsStore.h"
#include "ui/ProgramResources.h"

namespace {

// How far what the window shows is from the reference: the mean difference of a colour
// channel, and the share of pixels (in thousandths) with a channel more than 24 apart.
struct Difference
{
    double mean = 1e9;
    int badPerMille = 1000;
};

Difference compare(const QImage &shot, QPoint origin, const QImage &reference, int skipCorner)
{
    Difference d;
    qint64 sum = 0;
    qint64 bad = 0;
    qint64 count = 0;
    const int w = reference.width();
    const int h = reference.height();
    for (int y = 0; y < h; ++y) {
        const int sy = origin.y() + y;
        if (sy < 0 || sy >= shot.height())
            return d;
        const bool cornerRow = y < skipCorner || y >= h - skipCorner;
        for (int x = 0; x < w; ++x) {
            if (cornerRow && (x < skipCorner || x >= w - skipCorner))
                continue;
            const int sx = origin.x() + x;
            if (sx < 0 || sx >= shot.width())
                return d;
            const QRgb a = shot.pixel(sx, sy);
            const QRgb e = reference.pixel(x, y);
            const int dr = std::abs(qRed(a) - qRed(e));
            const int dg = std::abs(qGreen(a) - qGreen(e));
            const int db = std::abs(qBlue(a) - qBlue(e));
            sum += dr + dg + db;
            bad += std::max({dr, dg, db}) > 24;
            ++count;
        }
    }
    d.mean = double(sum) / double(3 * count);
    d.badPerMille = int(1000 * bad / count);
    return d;
}

int colourDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// A window like a manual page with one video page's frame (args: the video page's index
// among the pages with a video, "light" or "dark", and where to save the window's
// picture). Once the video has shown 30 pictures (the first whole, the later ones in
// parts), it pauses, takes the window's picture from the X server and prints
//   "result mean=M bad=B corners=C outside=O size=WxH"
// M and B from compare() at the best of the offsets within one pixel, C the largest
// distance of the frame's four outermost corner pixels from the window's background, O
// that of the pixels just outside the frame's edges.
int manualVideoScaled(int argc, char **argv, const QStringList &args)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    initProgramResources();
    const int index = args.value(0).toInt();
    const ColorScheme scheme = args.value(1) == QLatin1String("dark") ? ColorScheme::Dark : ColorScheme::Light;
    const QString savePath = args.value(2);
    const UserManualPage *videoPage = nullptr;
    int seen = 0;
    for (const UserManualPage &page : UserManualPage::pages()) {
        if (page.mediaKind == UserManualMediaKind::Video && seen++ == index)
            videoPage = &page;
    }
    if (!videoPage)
        return 2;
    QWidget window;
    window.setWindowTitle(QStringLiteral("manual video at scale"));
    AppearanceSettingsStore::applyToWindow(&window, scheme);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(29, 31, 29, 31); // odd, so that a ratio of 1.5 puts it between pixels
    auto *frame = new UserManualMediaFrame(*videoPage, &window,
                                           LoopingVideoModule::factory({QStringLiteral(KESTAVON_MEDIA_MODULE_DIR)}));
    layout->addWidget(frame);
    window.show();

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *video = window.findChild<VpxLoopingVideo *>();
        if (!video || video->pictures() < 30)
            return;
        poll.stop();
        video->pause();
        QTimer::singleShot(0, [&, video] {
            // The decoding thread stops; what it handed over before is painted.
            while (!video->isWaitingForResume())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            for (int i = 0; i < 3; ++i) {
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
            }
            const qreal ratio = window.devicePixelRatioF();
            const QImage shot = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
            if (!savePath.isEmpty())
                shot.save(savePath);
            const QImage picture = video->picture();
            const QSize device = (QSizeF(video->size()) * ratio).toSize();
            QImage reference(device, QImage::Format_RGB32);
            {
                QPainter p(&reference);
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                p.drawImage(VideoFrameSurface::coverRect(picture.size(), device), picture, QRectF(picture.rect()));
            }
            const QPoint at = video->mapTo(&window, QPoint(0, 0));
            const QPoint origin(qRound(at.x() * ratio), qRound(at.y() * ratio));
            const int corner = qCeil(UserManualMediaFrame::CornerRadius * ratio) + 2;
            Difference best;
            QPoint bestOrigin = origin;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const Difference d = compare(shot, origin + QPoint(dx, dy), reference, corner);
                    if (d.mean < best.mean) {
                        best = d;
                        bestOrigin = origin + QPoint(dx, dy);
                    }
                }
            const QRgb background = AppearanceSettingsStore::windowBackground(scheme).rgb();
            const QRect r(bestOrigin, device);
            int corners = 0;
            for (const QPoint p : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
                corners = std::max(corners, colourDistance(shot.pixel(p), background));
            int outside = 0;
            const int gap = qCeil(ratio) + 1;
            for (const QPoint p : {QPoint(r.left() - gap, r.center().y()), QPoint(r.right() + gap, r.center().y()),
                                   QPoint(r.center().x(), r.top() - gap), QPoint(r.center().x(), r.bottom() + gap)})
                outside = std::max(outside, colourDistance(shot.pixel(p), background));
            std::printf("result mean=%.2f bad=%d corners=%d outside=%d size=%dx%d\n", best.mean, best.badPerMille,
                        corners, outside, device.width(), device.height());
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    });
    poll.start(20);
    return app.exec();
}

KV_TEST_HELPER(manual_video_scaled, manualVideoScaled);

} // namespace

TEST(ManualVideoScale, TheWindowShowsTheDecodedPictureAtEveryScaleWithRoundCorners)
{
    // Large enough for the window at twice the size.
    kvtest::XServer::Options options;
    options.size = QSize(1920, 1200);
    kvtest::XServer x(options);
    ASSERT_TRUE(x.start()) << x.error().toStdString();
    QTemporaryDir shots;
    static const QRegularExpression result(
        QStringLiteral("^result mean=([0-9.]+) bad=(\\d+) corners=(\\d+) outside=(\\d+) size=(\\d+)x(\\d+)$"));
    for (const char *scale : {"1", "1.5", "2"}) {
        for (const char *scheme : {"light", "dark"}) {
            // Page 1's video and page 2's.
            for (const int page : {0, 1}) {
                SCOPED_TRACE(testing::Message() << "scale " << scale << ", " << scheme << ", video " << page);
                const QString shot = shots.filePath(QStringLiteral("%1-%2-%3.png").arg(scale, scheme).arg(page));
                kvtest::ChildProcess *helper =
                    x.spawn(kvtest::helperProgram(),
                            kvtest::helperArguments(QStringLiteral("manual_video_scaled"),
                                                    {QString::number(page), QString::fromLatin1(scheme), shot}),
                            {QStringLiteral("QT_SCALE_FACTOR=%1").arg(QString::fromLatin1(scale))});
                ASSERT_NE(helper, nullptr);
                QString line;
                ASSERT_TRUE(helper->waitForLine([](const QString &l) { return l.startsWith("result "); }, 120000, &line))
                    << helper->lines().join(" | ").toStdString();
                std::printf("scale %s, %s, video %d: %s\n", scale, scheme, page, qPrintable(line));
                const auto m = result.match(line);
                ASSERT_TRUE(m.hasMatch()) << line.toStdString();
                // The frame's size in pixels, the picture where it belongs, pixel for pixel
                // but for the smoothing's rounding.
                const double ratio = QString::fromLatin1(scale).toDouble();
                EXPECT_EQ(m.captured(5).toInt(), qRound(UserManualMediaFrame::Width * ratio)) << line.toStdString();
                EXPECT_LT(m.captured(1).toDouble(), 1.5) << line.toStdString() << " (" << shot.toStdString() << ")";
                EXPECT_LE(m.captured(2).toInt(), 2) << line.toStdString();
                // Round corners, and nothing around the frame but the window's background.
                EXPECT_LE(m.captured(3).toInt(), 4) << line.toStdString();
                EXPECT_LE(m.captured(4).toInt(), 4) << line.toStdString();
            }
        }
    }
    if (!qEnvironmentVariableIsEmpty("KV_KEEP_SHOTS")) {
        shots.setAutoRemove(false);
        std::printf("screenshots in %s\n", qPrintable(shots.path()));
    }
}
