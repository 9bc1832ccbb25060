// The media module's player and frame conversion (the program loads this module only when
// it first shows a video).
#include <QMediaPlayer>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <QScreen>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "media/QtLoopingVideo.h"
#include "media/VideoFrameSurface.h"
#include "ui/ProgramResources.h"

TEST(QtLoopingVideo, ReportsEachFailureOnceAndStops)
{
    // The failures are handed over as the player reports them; whatever the media backend
    // of the test machine does with the file afterwards does not matter.
    initProgramResources();
    struct Case
    {
        const char *what;
        std::function<void(QMediaPlayer *)> report;
    } cases[] = {
        {"undecodable", [](QMediaPlayer *p) { Q_EMIT p->mediaStatusChanged(QMediaPlayer::InvalidMedia); }},
        {"player error", [](QMediaPlayer *p) {
             Q_EMIT p->errorOccurred(QMediaPlayer::FormatError, QStringLiteral("no decoder"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList failures;
        QtLoopingVideo video(nullptr, [&](const QString &reason) { failures << reason; });
        EXPECT_EQ(video.player(), nullptr);   // nothing decodes before the first play
        EXPECT_EQ(video.widget(), &video);
        video.play(QStringLiteral(":/manual/manual_wake.mp4"));
        if (QMediaPlayer *player = video.player()) {
            EXPECT_TRUE(failures.isEmpty());
            c.report(player);
        }
        // With no backend on this machine the first play already failed.
        EXPECT_EQ(failures.size(), 1);
        EXPECT_EQ(video.player(), nullptr);
        EXPECT_FALSE(video.hasFrame());
    }
}

TEST(VideoFrameSurface, ConvertsDecodedFramesWithoutAGraphicsContext)
{
    // A 4 x 2 frame: red on the left half, white on the right, as a decoder writes it
    // (limited-range BT.601), in the plane orders the backend may hand over.
    struct Case
    {
        QVideoFrameFormat::PixelFormat format;
        int uPlane;   // the plane (or, for interleaved chroma, the byte) holding U
        int vPlane;
    } cases[] = {
        {QVideoFrameFormat::Format_YUV420P, 1, 2},
        {QVideoFrameFormat::Format_YV12, 2, 1},
        {QVideoFrameFormat::Format_NV12, 0, 1},
        {QVideoFrameFormat::Format_NV21, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.format));
        QVideoFrame frame(QVideoFrameFormat(QSize(4, 2), c.format));
        ASSERT_TRUE(frame.map(QVideoFrame::WriteOnly));
        for (int row = 0; row < 2; ++row) {
            uchar *y = frame.bits(0) + row * frame.bytesPerLine(0);
            y[0] = y[1] = 81;
            y[2] = y[3] = 235;
        }
        const uchar u[2] = {90, 128};
        const uchar v[2] = {240, 128};
        const bool interleaved = c.format == QVideoFrameFormat::Format_NV12
                                 || c.format == QVideoFrameFormat::Format_NV21;
        for (int half = 0; half < 2; ++half) {
            if (interleaved) {
                frame.bits(1)[half * 2 + c.uPlane] = u[half];
                frame.bits(1)[half * 2 + c.vPlane] = v[half];
            } else {
                frame.bits(c.uPlane)[half] = u[half];
                frame.bits(c.vPlane)[half] = v[half];
            }
        }
        frame.unmap();
        const QImage image = VideoFrameSurface::imageFromFrame(frame);
        ASSERT_EQ(image.size(), QSize(4, 2));
        for (const QPoint at : {QPoint(0, 0), QPoint(1, 1)}) {
            const QColor red = image.pixelColor(at);
            EXPECT_GE(red.red(), 250);
            EXPECT_LE(red.green(), 5);
            EXPECT_LE(red.blue(), 5);
        }
        for (const QPoint at : {QPoint(2, 0), QPoint(3, 1)})
            EXPECT_EQ(image.pixelColor(at), QColor(255, 255, 255));
    }
    EXPECT_TRUE(VideoFrameSurface::imageFromFrame(QVideoFrame()).isNull());
}


namespace {

// A frame of the manual's kind (4:2:0) filled with one luma and one chroma value
// everywhere, then with `change` applied to its planes.
QVideoFrame frame420(QVideoFrameFormat::PixelFormat format, QSize size,
                     const std::function<void(QVideoFrame &)> &change = {})
{
    QVideoFrame frame(QVideoFrameFormat(size, format));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    std::memset(frame.bits(0), 81, size_t(frame.mappedBytes(0)));
    for (int plane = 1; plane < frame.planeCount(); ++plane)
        std::memset(frame.bits(plane), 128, size_t(frame.mappedBytes(plane)));
    if (change)
        change(frame);
    frame.unmap();
    return frame;
}

// Counts what a widget paints.
template<typename Base>
class Counting : public Base
{
public:
    using Base::Base;
    int paints = 0;
    QRegion painted;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        painted += event->region();
        Base::paintEvent(event);
    }
};

} // namespace

TEST(VideoFrameSurface, ConvertsOnlyTheRowsThatChangedIntoTheSamePicture)
{
    const QSize size(16, 12);
    struct Case
    {
        const char *what;
        QVideoFrameFormat::PixelFormat format;
        std::function<void(QVideoFrame &)> change; // on the second frame
        VideoFrameSurface::ChangedRows expected;
    } cases[] = {
        {"the same frame again", QVideoFrameFormat::Format_YUV420P, {}, {0, 0}},
        {"one luma row", QVideoFrameFormat::Format_YUV420P,
         [](QVideoFrame &f) { f.bits(0)[5 * f.bytesPerLine(0) + 3] = 200; }, {4, 2}},
        {"one row of one chroma plane", QVideoFrameFormat::Format_YUV420P,
         [](QVideoFrame &f) { f.bits(2)[3 * f.bytesPerLine(2) + 7] = 240; }, {6, 2}},
        {"rows far apart", QVideoFrameFormat::Format_YUV420P,
         [](QVideoFrame &f) {
             f.bits(0)[1 * f.bytesPerLine(0)] = 200;
             f.bits(1)[5 * f.bytesPerLine(1)] = 90;
         },
         {0, 12}},
        {"the last luma row", QVideoFrameFormat::Format_YV12,
         [](QVideoFrame &f) { f.bits(0)[11 * f.bytesPerLine(0) + 15] = 235; }, {10, 2}},
        {"interleaved chroma", QVideoFrameFormat::Format_NV12,
         [](QVideoFrame &f) { f.bits(1)[2 * f.bytesPerLine(1) + 1] = 240; }, {4, 2}},
        {"the same interleaved frame", QVideoFrameFormat::Format_NV21, {}, {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QImage picture;
        QByteArray planes;
        const auto first = VideoFrameSurface::convertFrame(frame420(c.format, size), picture, &planes);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->first, 0);
        EXPECT_EQ(first->count, size.height());
        const uchar *memory = picture.constBits();

        const QVideoFrame next = frame420(c.format, size, c.change);
        const auto changed = VideoFrameSurface::convertFrame(next, picture, &planes);
        ASSERT_TRUE(changed);
        EXPECT_EQ(changed->first, c.expected.first);
        EXPECT_EQ(changed->count, c.expected.count);
        // The same memory, and the same picture as a conversion of the whole frame.
        EXPECT_EQ(picture.constBits(), memory);
        EXPECT_EQ(picture, VideoFrameSurface::imageFromFrame(next));
    }
}

TEST(VideoFrameSurface, LeavesAPictureHeldElsewhereAlone)
{
    const QSize size(8, 4);
    QImage picture;
    QByteArray planes;
    ASSERT_TRUE(VideoFrameSurface::convertFrame(frame420(QVideoFrameFormat::Format_YUV420P, size), picture, &planes));
    const QImage held = picture;
    const QImage before = held.copy();
    const auto changed = VideoFrameSurface::convertFrame(
        frame420(QVideoFrameFormat::Format_YUV420P, size, [](QVideoFrame &f) { f.bits(0)[0] = 235; }), picture,
        &planes);
    ASSERT_TRUE(changed);
    EXPECT_EQ(held, before);
    EXPECT_NE(picture.constBits(), held.constBits());
    // A fresh picture: every row of it is new.
    EXPECT_EQ(changed->first, 0);
    EXPECT_EQ(changed->count, size.height());
}

TEST(VideoFrameSurface, ScalesLikeAPainterDrawingTheWholePicture)
{
    // A picture with detail in both directions, scaled to cover widgets of other shapes
    // and ratios; a part drawn anew matches the whole.
    QImage source(72, 40, QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, qRgb((x * 37) % 256, (y * 53) % 256, ((x ^ y) * 11) % 256));
    struct Case
    {
        QSize size;
        qreal ratio;
        QRect area;
    } cases[] = {
        {{66, 36}, 1, {}},  {{66, 36}, 2, {}},  {{66, 36}, 1.5, {}}, {{30, 60}, 1, {}},
        {{200, 90}, 1, {}}, {{66, 36}, 1, {0, 10, 66, 7}}, {{66, 36}, 2, {0, 3, 66, 20}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " at " << c.ratio);
        QImage expected((QSizeF(c.size) * c.ratio).toSize(), QImage::Format_RGB32);
        expected.setDevicePixelRatio(c.ratio);
        {
            QPainter p(&expected);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(VideoFrameSurface::coverRect(source.size(), c.size), source, QRectF(source.rect()));
        }
        QImage scaled;
        QRect drawn(QPoint(), expected.size());
        if (!c.area.isNull()) {
            // Another picture first, then only the area drawn anew from this one.
            VideoFrameSurface::scaleToCover(QImage(source.size(), QImage::Format_RGB32), scaled, c.size, c.ratio);
            scaled.fill(Qt::black);
            drawn = QRectF(QPointF(c.area.topLeft()) * c.ratio, QSizeF(c.area.size()) * c.ratio).toAlignedRect();
        }
        const uchar *memory = scaled.constBits();
        VideoFrameSurface::scaleToCover(source, scaled, c.size, c.ratio, c.area);
        ASSERT_EQ(scaled.size(), expected.size());
        EXPECT_EQ(scaled.devicePixelRatio(), c.ratio);
        if (!c.area.isNull()) {
            EXPECT_EQ(scaled.constBits(), memory);
        }
        int wrong = 0;
        for (int y = 0; y < scaled.height(); ++y)
            for (int x = 0; x < scaled.width(); ++x)
                wrong += scaled.pixel(x, y) != (drawn.contains(x, y) ? expected.pixel(x, y) : qRgb(0, 0, 0));
        EXPECT_EQ(wrong, 0);
    }
}

TEST(VideoFrameSurface, AFrameRepaintsOnlyTheRowsOfTheVideoThatChanged)
{
    // The video inside a page, as the manual shows it: a frame repaints neither the page
    // nor the video's rows that stayed the same, and the window shows the picture.
    Counting<QWidget> page;
    page.resize(200, 120);
    auto *surface = new Counting<VideoFrameSurface>(&page);
    surface->setGeometry(10, 20, 160, 80);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QVideoSink *sink = surface->videoSink();
    const QSize size(32, 16); // scaled five times to cover the widget

    // Shows the frames in turn and waits until the last one is painted; tells what the
    // video painted meanwhile and how often the page was painted.
    auto show = [&](std::initializer_list<QVideoFrame> frames) {
        const int pagePaints = page.paints;
        surface->painted = QRegion();
        surface->paints = 0;
        for (const QVideoFrame &frame : frames)
            sink->setVideoFrame(frame);
        EXPECT_TRUE(QTest::qWaitFor([&] { return surface->paints > 0; }, 10000));
        return std::make_pair(surface->painted.boundingRect(), page.paints - pagePaints);
    };
    const auto rows = [](int first, int count, int luma) {
        return [=](QVideoFrame &f) {
            for (int row = first; row < first + count; ++row)
                std::memset(f.bits(0) + row * f.bytesPerLine(0), luma, size_t(f.width()));
        };
    };

    const auto [all, pageFirst] = show({frame420(QVideoFrameFormat::Format_YUV420P, size)});
    EXPECT_EQ(all, surface->rect());
    EXPECT_TRUE(surface->hasFrame());

    // Rows 4 and 5 of 16 turn white: the widget's rows 20 to 30 (five times as high),
    // give or take the smoothing's neighbours.
    const QVideoFrame white = frame420(QVideoFrameFormat::Format_YUV420P, size, rows(4, 2, 235));
    const auto [band, pagePaints] = show({white});
    EXPECT_EQ(pagePaints, 0);
    EXPECT_EQ(band.width(), surface->width());
    EXPECT_LE(band.top(), 20);
    EXPECT_GE(band.bottom(), 29);
    EXPECT_LT(band.height(), 25);

    // The same picture again paints nothing: after it, a frame that changes rows 12 and
    // 13 paints those alone.
    const QVideoFrame lower = frame420(QVideoFrameFormat::Format_YUV420P, size, [&](QVideoFrame &f) {
        rows(4, 2, 235)(f);
        rows(12, 2, 16)(f);
    });
    const auto [lowerBand, pageAgain] = show({white, lower});
    EXPECT_EQ(pageAgain, 0);
    EXPECT_GE(lowerBand.top(), 50);
    EXPECT_GE(lowerBand.bottom(), 69);

    // On screen: the white rows where they belong, the grey around them.
    const QImage shot = page.screen()->grabWindow(page.winId()).toImage();
    ASSERT_FALSE(shot.isNull());
    const QPoint origin = surface->geometry().topLeft() * shot.devicePixelRatio();
    EXPECT_EQ(shot.pixelColor(origin + QPoint(80, 25)), QColor(255, 255, 255));
    const QColor grey = shot.pixelColor(origin + QPoint(80, 45));
    EXPECT_EQ(grey, QColor(76, 76, 76)) << grey.name().toStdString();
    EXPECT_EQ(shot.pixelColor(origin + QPoint(80, 65)), QColor(0, 0, 0));
}
