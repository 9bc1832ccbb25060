// The media module's player and frame conversion (the program loads this module only when
// it first shows a video).
#include <QMediaPlayer>
#include <QTest>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <gtest/gtest.h>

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

