// The media module's player and frame conversion (the program loads this module only when
// it first shows a video).
#include <QCoreApplication>
#include <QFile>
#include <QPaintEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QScreen>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstring>
#include <functional>
#include <vector>

#include "media/VpxLoopingVideo.h"
#include "media/VideoDecoder.h"
#include "media/VideoFrameSurface.h"
#include "ui/ProgramResources.h"

namespace {

// A 4:2:0 picture in memory, in one of the plane layouts a decoder hands over.
enum class Layout { I420, YV12, NV12, NV21 };

struct TestPicture
{
    Layout layout = Layout::I420;
    int width = 0;
    int height = 0;
    std::vector<uchar> y, first, second; // second is empty for interleaved chroma

    int chromaWidth() const { return (width + 1) / 2; }
    bool interleaved() const { return layout == Layout::NV12 || layout == Layout::NV21; }
    // The plane (0 luma, 1 and 2 chroma as stored) and its bytes per row.
    uchar *row(int plane, int index)
    {
        if (plane == 0)
            return y.data() + index * width;
        const int stride = interleaved() ? 2 * chromaWidth() : chromaWidth();
        return (plane == 1 ? first : second).data() + index * stride;
    }
    // The U (or V) sample `column` of chroma row `index`.
    uchar &u(int index, int column) { return chroma(true, index, column); }
    uchar &v(int index, int column) { return chroma(false, index, column); }
    uchar &chroma(bool isU, int index, int column)
    {
        switch (layout) {
        case Layout::I420:
            return row(isU ? 1 : 2, index)[column];
        case Layout::YV12:
            return row(isU ? 2 : 1, index)[column];
        case Layout::NV12:
            return row(1, index)[2 * column + (isU ? 0 : 1)];
        case Layout::NV21:
            return row(1, index)[2 * column + (isU ? 1 : 0)];
        }
        Q_UNREACHABLE();
    }
    VideoFrameSurface::YuvPicture view()
    {
        VideoFrameSurface::YuvPicture p;
        p.width = width;
        p.height = height;
        p.y = y.data();
        p.yStride = width;
        const int cw = chromaWidth();
        switch (layout) {
        case Layout::I420:
        case Layout::YV12: {
            const bool swapped = layout == Layout::YV12;
            p.u = (swapped ? second : first).data();
            p.v = (swapped ? first : second).data();
            p.uStride = p.vStride = cw;
            p.uvStep = 1;
            break;
        }
        case Layout::NV12:
        case Layout::NV21: {
            const bool vFirst = layout == Layout::NV21;
            p.u = first.data() + (vFirst ? 1 : 0);
            p.v = first.data() + (vFirst ? 0 : 1);
            p.uStride = p.vStride = 2 * cw;
            p.uvStep = 2;
            break;
        }
        }
        return p;
    }
};

// A picture of the manual's kind (4:2:0) filled with one luma and one chroma value
// everywhere, then with `change` applied to its planes.
TestPicture picture420(Layout layout, QSize size, const std::function<void(TestPicture &)> &change = {})
{
    TestPicture p;
    p.layout = layout;
    p.width = size.width();
    p.height = size.height();
    const int chromaRows = (p.height + 1) / 2;
    p.y.assign(size_t(p.width * p.height), 81);
    if (p.interleaved()) {
        p.first.assign(size_t(2 * p.chromaWidth() * chromaRows), 128);
    } else {
        p.first.assign(size_t(p.chromaWidth() * chromaRows), 128);
        p.second.assign(size_t(p.chromaWidth() * chromaRows), 128);
    }
    if (change)
        change(p);
    return p;
}

QByteArray resourceBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(VideoDecoder, DecodesTheManualsVideoAndStartsAgainAfterItsLastPicture)
{
    initProgramResources();
    VideoDecoder decoder(resourceBytes(QStringLiteral(":/manual/manual_wake.webm")));
    ASSERT_EQ(decoder.open(), QString());
    EXPECT_EQ(decoder.frameMs(), 50); // twenty pictures a second
    QString error;
    qint64 previous = -1;
    int pictures = 0;
    bool sawChange = false;
    QImage firstPicture;
    for (;;) {
        const auto frame = decoder.next(&error);
        ASSERT_TRUE(frame) << error.toStdString();
        if (frame->first && pictures > 0) {
            // Back at the start, the same picture as the first time.
            EXPECT_EQ(frame->ms, 0);
            EXPECT_EQ(VideoFrameSurface::imageFromFrame(frame->picture), firstPicture);
            break;
        }
        EXPECT_EQ(frame->first, pictures == 0);
        EXPECT_EQ(frame->picture.width, 720);
        EXPECT_GT(frame->ms, previous);
        const QImage image = VideoFrameSurface::imageFromFrame(frame->picture);
        if (pictures == 0)
            firstPicture = image;
        else
            sawChange = sawChange || image != firstPicture;
        previous = frame->ms;
        ++pictures;
        ASSERT_LT(pictures, 10000);
    }
    EXPECT_GT(pictures, 20);
    EXPECT_GT(previous, 1000);
    EXPECT_TRUE(sawChange); // it moves, it is not one still picture
}

TEST(VideoDecoder, RefusesWhatIsNoVideoWithAReason)
{
    initProgramResources();
    const QByteArray video = resourceBytes(QStringLiteral(":/manual/manual_wake.webm"));
    ASSERT_FALSE(video.isEmpty());
    struct Case
    {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"nothing", {}},
        {"a picture", resourceBytes(QStringLiteral(":/manual/manual_presets.png"))},
        {"text", QByteArray("not a video at all\n").repeated(100)},
        {"the header alone", video.left(600)},
        {"the pictures garbled", video.left(video.size() / 3) + QByteArray(video.size() / 3, '\x5a')
                                     + video.mid(2 * video.size() / 3)},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        VideoDecoder decoder(c.bytes);
        QString error = decoder.open();
        if (error.isEmpty()) {
            // Some damage shows only while decoding: it ends in an error, never in a hang.
            for (int i = 0; i < 5000 && error.isEmpty(); ++i) {
                const auto frame = decoder.next(&error);
                if (frame && frame->first && i > 0 && std::string(c.what) == "the pictures garbled")
                    break; // the decoder hid the damage and went round: fine as well
            }
        }
        if (std::string(c.what) != "the pictures garbled") {
            EXPECT_FALSE(error.isEmpty());
        }
    }
}

TEST(VideoDecoder, DamagedCopiesOfAVideoEndInPicturesOrAnErrorNeverInACrash)
{
    // Copies of a manual video damaged in the ways a file is: bytes changed anywhere, cut
    // short, a stretch repeated elsewhere, the header overwritten. Each one opens and
    // plays on, or stops with a reason, within a bounded number of pictures.
    initProgramResources();
    const QByteArray video = resourceBytes(QStringLiteral(":/manual/manual_wake.webm"));
    ASSERT_FALSE(video.isEmpty());
    quint32 state = 12345;
    auto random = [&state](quint32 below) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % below;
    };
    const quint32 size = quint32(video.size());
    int failures = 0;
    for (int copy = 0; copy < 32; ++copy) {
        SCOPED_TRACE(copy);
        QByteArray bytes = video;
        switch (copy % 4) {
        case 0:
            for (quint32 i = 0, n = 1 + random(20); i < n; ++i)
                bytes[int(random(size))] = char(random(256));
            break;
        case 1:
            bytes.truncate(int(random(size)));
            break;
        case 2:
            bytes.insert(int(random(size)), video.mid(int(random(size)), int(random(2000))));
            break;
        case 3:
            for (quint32 i = 0, at = random(400); i < 8; ++i)
                bytes[int(at + i)] = char(random(256));
            break;
        }
        VideoDecoder decoder(bytes);
        QString error = decoder.open();
        QImage image;
        QByteArray planes;
        for (int i = 0; i < 300 && error.isEmpty(); ++i) {
            const auto frame = decoder.next(&error);
            if (frame) {
                EXPECT_LE(frame->picture.width, VideoDecoder::LargestPicture.width());
                VideoFrameSurface::convertFrame(frame->picture, image, &planes);
            } else {
                EXPECT_FALSE(error.isEmpty());
            }
        }
        failures += !error.isEmpty();
    }
    EXPECT_GT(failures, 0); // the damage is real
}

TEST(VideoDecoder, RefusesPicturesLargerThanTheManualShowsBeforeDecodingThem)
{
    // 8192 by 8192 pictures: in a track that says so, and in one that says 720 by 392
    // (only the pictures' own headers tell).
    const QString fixtures = QStringLiteral(KV_TESTS_SOURCE_DIR "/media/fixtures/");
    for (const char *name : {"oversized.webm", "oversized_pictures_small_track.webm"}) {
        SCOPED_TRACE(name);
        QFile file(fixtures + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        VideoDecoder decoder(file.readAll());
        QString error = decoder.open();
        if (error.isEmpty()) {
            EXPECT_FALSE(decoder.next(&error));
        }
        EXPECT_TRUE(error.contains(QStringLiteral("8192 x 8192"))) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("larger"))) << error.toStdString();
    }
}

// A packet that holds a small key frame and then, without an index, an 8192 by 8192 one:
// only the first frame's header is in front, and the decoder goes on to the second. No
// picture buffer for the large picture is made (the decoder's own tables for that size,
// about 94 MB, are made before it asks for one).
TEST(VideoDecoder, RefusesALargePicturePackedBehindASmallOneWithoutMakingItsBuffers)
{
    QFile file(QStringLiteral(KV_TESTS_SOURCE_DIR "/media/fixtures/packed_frames.webm"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    VideoDecoder decoder(file.readAll());
    QString error = decoder.open();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    struct rusage before{};
    getrusage(RUSAGE_SELF, &before);
    for (int i = 0; i < 4 && error.isEmpty(); ++i)
        decoder.next(&error);
    struct rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_TRUE(error.contains(QStringLiteral("larger than 1440 x 800"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("picture buffer"))) << error.toStdString();
    // Its two picture buffers took 96 MB each.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 150 * 1024) << "peak grew by " << (after.ru_maxrss - before.ru_maxrss) << " kB";
}

TEST(VideoDecoder, ReadsThePictureSizeEachFrameAnnounces)
{
    // Hand-made VP9 frame headers: a key frame, an intra-only frame, an inter frame with
    // a size of its own and one that takes a reference's; two of them in a superframe.
    struct Bits
    {
        QByteArray bytes;
        int used = 0;
        void put(unsigned value, int count)
        {
            for (int i = count - 1; i >= 0; --i) {
                if (used % 8 == 0)
                    bytes.append('\0');
                if ((value >> i) & 1)
                    bytes[bytes.size() - 1] = char(uchar(bytes.back()) | (0x80 >> (used % 8)));
                ++used;
            }
        }
    };
    auto header = [](bool key, bool shown, bool intraOnly, int found, QSize size) {
        Bits b;
        b.put(2, 2);                 // frame marker
        b.put(0, 2);                 // profile 0
        b.put(0, 1);                 // not an earlier frame again
        b.put(key ? 0 : 1, 1);
        b.put(shown, 1);
        b.put(0, 1);                 // error resilient: no
        if (!key && !shown)
            b.put(intraOnly, 1);
        if (!key)
            b.put(0, 2);             // reset frame context
        if (key || intraOnly) {
            b.put(0x498342, 24);
            if (key)
                b.put(1, 4);         // colour space, range
            if (!key)
                b.put(0xff, 8);
        } else {
            b.put(0xff, 8);
            b.put(0, 12);
            for (int i = 0; i < 3; ++i) {
                b.put(i == found, 1);
                if (i == found)
                    break;
            }
        }
        if (key || intraOnly || found < 0) {
            b.put(unsigned(size.width() - 1), 16);
            b.put(unsigned(size.height() - 1), 16);
        }
        b.put(0, 16); // what follows, unread
        return b.bytes;
    };
    auto sizes = [](const QByteArray &packet) {
        return VideoDecoder::announcedSizes(reinterpret_cast<const uchar *>(packet.constData()), size_t(packet.size()));
    };
    const QSize big(8192, 8192);
    EXPECT_EQ(sizes(header(true, true, false, -1, QSize(720, 392))), std::vector<QSize>{QSize(720, 392)});
    EXPECT_EQ(sizes(header(false, false, true, -1, big)), std::vector<QSize>{big});
    EXPECT_EQ(sizes(header(false, true, false, -1, big)), std::vector<QSize>{big});
    EXPECT_TRUE(sizes(header(false, true, false, 1, big)).empty());
    EXPECT_TRUE(sizes(QByteArray("\x00\x01\x02", 3)).empty());
    EXPECT_TRUE(sizes({}).empty());
    // A superframe: a hidden frame of its own size, then one taking a reference's; the
    // index lists their sizes in two bytes each.
    const QByteArray hidden = header(false, false, false, -1, big);
    const QByteArray shown = header(false, true, false, 0, {});
    const uchar marker = 0xc0 | (1 << 3) | 1;
    QByteArray super = hidden + shown;
    super.append(char(marker));
    for (const QByteArray &frame : {hidden, shown}) {
        super.append(char(frame.size() & 0xff));
        super.append(char(frame.size() >> 8));
    }
    super.append(char(marker));
    EXPECT_EQ(sizes(super), std::vector<QSize>{big});
}

TEST(PictureTimeline, ShowsEachPictureAfterTheOneBeforeHoweverTheFileCountsTime)
{
    // (time in the file, first picture of a pass) in turn, and when each shows.
    struct Step
    {
        qint64 ms;
        bool first;
        qint64 at;
    };
    struct Case
    {
        const char *what;
        std::vector<Step> steps;
        int loops;
        qint64 frameMs = 50;
    } cases[] = {
        {"from 0, looped twice",
         {{0, true, 0}, {50, false, 50}, {100, false, 100}, {0, true, 150}, {50, false, 200}, {100, false, 250},
          {0, true, 300}},
         2},
        {"a file whose times start late",
         {{3000, true, 0}, {3050, false, 50}, {3100, false, 100}, {3000, true, 150}, {3050, false, 200}},
         1},
        {"a time that goes back", {{0, true, 0}, {50, false, 50}, {20, false, 50}, {70, false, 100}}, 0},
        {"a jump far ahead", {{0, true, 0}, {50, false, 50}, {900000, false, 1050}, {900050, false, 1100}}, 0},
        {"damaged times at the extremes",
         {{0, true, 0}, {qint64(1e15), false, 1000}, {-qint64(1e15), false, 1000}, {0, true, 1050}},
         1},
        // A damaged time scale: each picture 512 s after the one before, or a frame rate
        // that says so. No picture waits more than a second.
        {"pictures 512 s apart", {{0, true, 0}, {512000, false, 1000}, {1024000, false, 2000}, {0, true, 2050}}, 1},
        {"a picture's time of 512 s", {{0, true, 0}, {0, true, 1000}, {0, true, 2000}}, 2, 512000},
        {"a picture's time of none", {{0, true, 0}, {0, true, 1}, {0, true, 2}}, 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PictureTimeline timeline(c.frameMs);
        for (const Step &step : c.steps)
            EXPECT_EQ(timeline.next(step.ms, step.first), step.at) << step.ms;
        EXPECT_EQ(timeline.loops(), c.loops);
    }
}

TEST(VpxLoopingVideo, ReportsEachFailureOnceAndStops)
{
    initProgramResources();
    const QStringList files = {QStringLiteral(":/manual/no_such_video.webm"),
                               QStringLiteral(":/manual/manual_presets.png")};
    for (const QString &path : files) {
        SCOPED_TRACE(path.toStdString());
        QStringList failures;
        VpxLoopingVideo video(nullptr, [&](const QString &reason) { failures << reason; });
        EXPECT_EQ(video.widget(), &video);
        EXPECT_FALSE(video.isPlaying()); // nothing decodes before the first play
        video.play(path);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !failures.isEmpty(); }, 10000));
        // The failure stopped the decoding thread (joined): whatever it posted before is
        // in the queue, and nothing comes after.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(failures.size(), 1);
        EXPECT_FALSE(failures.first().isEmpty());
        EXPECT_FALSE(video.isPlaying());
        EXPECT_FALSE(video.hasFrame());
    }
}

TEST(VpxLoopingVideo, PausesWhereItWasAndGoesOnFromThere)
{
    initProgramResources();
    QString failure;
    VpxLoopingVideo video(nullptr, [&](const QString &reason) { failure = reason; });
    video.resize(360, 196);
    video.pause(); // before anything plays: the play below still plays
    video.play(QStringLiteral(":/manual/manual_app_profile.webm"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return video.positionMs() >= 500; }, 20000)) << failure.toStdString();
    EXPECT_TRUE(video.isPlaying());
    EXPECT_TRUE(video.hasFrame());
    video.pause();
    EXPECT_FALSE(video.isPlaying());
    // A picture being converted when it paused is finished; then the decoding thread
    // waits for a resume, and nothing moves while it does.
    ASSERT_TRUE(QTest::qWaitFor([&] { return video.isWaitingForResume(); }, 10000));
    const qint64 paused = video.positionMs();
    const int picturesPaused = video.pictures();
    QCoreApplication::processEvents();
    EXPECT_TRUE(video.isWaitingForResume());
    EXPECT_EQ(video.positionMs(), paused);
    EXPECT_EQ(video.pictures(), picturesPaused);
    // The same file again resumes it (the next picture, not the start).
    video.play(QStringLiteral(":/manual/manual_app_profile.webm"));
    EXPECT_TRUE(video.isPlaying());
    ASSERT_TRUE(QTest::qWaitFor([&] { return video.positionMs() > paused; }, 20000));
    EXPECT_LT(video.positionMs(), paused + 1000);
    // Stopped, it keeps its last picture until cleared.
    video.stop();
    EXPECT_FALSE(video.isPlaying());
    EXPECT_TRUE(video.hasFrame());
    video.clear();
    EXPECT_FALSE(video.hasFrame());
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
}

TEST(VideoFrameSurface, ConvertsDecodedFramesWithoutAGraphicsContext)
{
    // A 4 x 2 picture: red on the left half, white on the right, as a decoder writes it
    // (limited-range BT.601), in the plane orders a decoder may hand over.
    for (const Layout layout : {Layout::I420, Layout::YV12, Layout::NV12, Layout::NV21}) {
        SCOPED_TRACE(int(layout));
        TestPicture p = picture420(layout, QSize(4, 2), [](TestPicture &p) {
            for (int row = 0; row < 2; ++row) {
                p.row(0, row)[0] = p.row(0, row)[1] = 81;
                p.row(0, row)[2] = p.row(0, row)[3] = 235;
            }
            p.u(0, 0) = 90;
            p.v(0, 0) = 240;
        });
        const QImage image = VideoFrameSurface::imageFromFrame(p.view());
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
    EXPECT_TRUE(VideoFrameSurface::imageFromFrame(VideoFrameSurface::YuvPicture()).isNull());
}


namespace {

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
        Layout format;
        std::function<void(TestPicture &)> change; // on the second frame
        QRect expected; // in whole pairs of rows and columns
    } cases[] = {
        {"the same frame again", Layout::I420, {}, {}},
        {"one luma pixel", Layout::I420, [](TestPicture &p) { p.row(0, 5)[3] = 200; }, {2, 4, 2, 2}},
        {"two pixels far apart in one pair of rows", Layout::I420,
         [](TestPicture &p) {
             p.row(0, 5)[1] = 200;
             p.row(0, 4)[12] = 20;
         },
         {0, 4, 14, 2}},
        {"one sample of one chroma plane", Layout::I420, [](TestPicture &p) { p.row(2, 3)[7] = 240; }, {14, 6, 2, 2}},
        {"rows far apart", Layout::I420,
         [](TestPicture &p) {
             p.row(0, 1)[0] = 200;
             p.row(1, 5)[0] = 90;
         },
         {0, 0, 2, 12}},
        {"the last luma row", Layout::YV12, [](TestPicture &p) { p.row(0, 11)[15] = 235; }, {14, 10, 2, 2}},
        {"interleaved chroma", Layout::NV12, [](TestPicture &p) { p.row(1, 2)[1] = 240; }, {0, 4, 2, 2}},
        {"interleaved chroma at the right", Layout::NV21, [](TestPicture &p) { p.row(1, 0)[15] = 20; },
         {14, 0, 2, 2}},
        {"the same interleaved frame", Layout::NV21, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QImage picture;
        QByteArray planes;
        TestPicture start = picture420(c.format, size);
        const auto first = VideoFrameSurface::convertFrame(start.view(), picture, &planes);
        ASSERT_TRUE(first);
        EXPECT_EQ(*first, QRect(QPoint(), size));
        const uchar *memory = picture.constBits();

        TestPicture next = picture420(c.format, size, c.change);
        const auto changed = VideoFrameSurface::convertFrame(next.view(), picture, &planes);
        ASSERT_TRUE(changed);
        EXPECT_EQ(*changed, c.expected);
        // The same memory, and the same picture as a conversion of the whole frame.
        EXPECT_EQ(picture.constBits(), memory);
        EXPECT_EQ(picture, VideoFrameSurface::imageFromFrame(next.view()));
    }
}

TEST(VideoFrameSurface, LeavesAPictureHeldElsewhereAlone)
{
    const QSize size(8, 4);
    QImage picture;
    QByteArray planes;
    TestPicture start = picture420(Layout::I420, size);
    ASSERT_TRUE(VideoFrameSurface::convertFrame(start.view(), picture, &planes));
    const QImage held = picture;
    const QImage before = held.copy();
    TestPicture next = picture420(Layout::I420, size, [](TestPicture &p) { p.row(0, 0)[0] = 235; });
    const auto changed = VideoFrameSurface::convertFrame(next.view(), picture, &planes);
    ASSERT_TRUE(changed);
    EXPECT_EQ(held, before);
    EXPECT_NE(picture.constBits(), held.constBits());
    // A fresh picture: every row of it is new.
    EXPECT_EQ(*changed, QRect(QPoint(), size));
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
        {{66, 36}, 1, {20, 10, 9, 7}}, {{66, 36}, 2, {5, 3, 30, 20}}, {{66, 36}, 1.5, {41, 0, 25, 36}},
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
        // Qt's raster engine steps along a row from where its clip starts: a part that
        // starts inside the rows may differ from the whole by one step of one channel.
        const int allowed = c.area.isNull() || c.area.x() == 0 ? 0 : 1;
        int wrong = 0;
        for (int y = 0; y < scaled.height(); ++y)
            for (int x = 0; x < scaled.width(); ++x) {
                const QRgb a = scaled.pixel(x, y);
                const QRgb e = drawn.contains(x, y) ? expected.pixel(x, y) : qRgb(0, 0, 0);
                wrong += std::abs(qRed(a) - qRed(e)) > allowed || std::abs(qGreen(a) - qGreen(e)) > allowed
                         || std::abs(qBlue(a) - qBlue(e)) > allowed;
            }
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
    const QSize size(32, 16); // scaled five times to cover the widget

    // Shows the frames in turn and waits until the last one is painted; tells what the
    // video painted meanwhile and how often the page was painted.
    auto show = [&](std::initializer_list<TestPicture> frames) {
        const int pagePaints = page.paints;
        surface->painted = QRegion();
        surface->paints = 0;
        for (TestPicture frame : frames)
            surface->showFrame(frame.view());
        EXPECT_TRUE(QTest::qWaitFor([&] { return surface->paints > 0; }, 10000));
        return std::make_pair(surface->painted.boundingRect(), page.paints - pagePaints);
    };
    const auto rows = [](int first, int count, int luma) {
        return [=](TestPicture &p) {
            for (int row = first; row < first + count; ++row)
                std::memset(p.row(0, row), luma, size_t(p.width));
        };
    };

    const auto [all, pageFirst] = show({picture420(Layout::I420, size)});
    EXPECT_EQ(all, surface->rect());
    EXPECT_TRUE(surface->hasFrame());

    // Rows 4 and 5 of 16 turn white: the widget's rows 20 to 30 (five times as high),
    // give or take the smoothing's neighbours.
    const TestPicture white = picture420(Layout::I420, size, rows(4, 2, 235));
    const auto [band, pagePaints] = show({white});
    EXPECT_EQ(pagePaints, 0);
    EXPECT_EQ(band.width(), surface->width());
    EXPECT_LE(band.top(), 20);
    EXPECT_GE(band.bottom(), 29);
    EXPECT_LT(band.height(), 25);

    // The same picture again paints nothing: after it, a frame that changes rows 12 and
    // 13 paints those alone.
    const TestPicture lower = picture420(Layout::I420, size, [&](TestPicture &p) {
        rows(4, 2, 235)(p);
        rows(12, 2, 16)(p);
    });
    const auto [lowerBand, pageAgain] = show({white, lower});
    EXPECT_EQ(pageAgain, 0);
    EXPECT_GE(lowerBand.top(), 50);
    EXPECT_GE(lowerBand.bottom(), 69);

    // Four pixels at the left of those rows turn grey again: the columns around them
    // alone are painted.
    const TestPicture corner = picture420(Layout::I420, size, [&](TestPicture &p) {
        rows(4, 2, 235)(p);
        rows(12, 2, 16)(p);
        for (int row = 12; row < 14; ++row)
            std::memset(p.row(0, row), 81, 4);
    });
    const auto [cornerArea, pageOnceMore] = show({corner});
    EXPECT_EQ(pageOnceMore, 0);
    EXPECT_EQ(cornerArea.left(), 0);
    EXPECT_GE(cornerArea.right(), 19);
    EXPECT_LT(cornerArea.right(), 40);
    EXPECT_GE(cornerArea.top(), 50);

    // On screen: the white rows where they belong, the grey around them.
    const QImage shot = page.screen()->grabWindow(page.winId()).toImage();
    ASSERT_FALSE(shot.isNull());
    const QPoint origin = surface->geometry().topLeft() * shot.devicePixelRatio();
    EXPECT_EQ(shot.pixelColor(origin + QPoint(80, 25)), QColor(255, 255, 255));
    const QColor grey = shot.pixelColor(origin + QPoint(80, 45));
    EXPECT_EQ(grey, QColor(76, 76, 76)) << grey.name().toStdString();
    EXPECT_EQ(shot.pixelColor(origin + QPoint(80, 65)), QColor(0, 0, 0));
    EXPECT_EQ(shot.pixelColor(origin + QPoint(8, 65)), grey);
}
