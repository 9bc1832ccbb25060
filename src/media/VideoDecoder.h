#pragma once
#include <QByteArray>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "media/VideoFrameSurface.h"

// The pictures of one video file held in memory (VP9 in WebM), decoded by libvpx in the
// calling thread, one after the other, from the start again after the last. The file is
// read once, when opened, into a list of where each picture's data lies and when it
// shows (libwebm's parser); no threads of its own: the decoder runs single-threaded, so a
// playing video wakes one thread of ours per picture and no pool behind it.
class VideoDecoder
{
public:
    struct Frame
    {
        VideoFrameSurface::YuvPicture picture; // valid until the next call
        qint64 ms = 0;                         // its time in the file
        bool first = false;                    // the file's first picture (again, after a loop)
    };

    // The largest picture decoded. The manual's frame is 660 by 360 points, 1320 by 720
    // pixels at twice the size (a HiDPI screen); a picture larger than this would cost
    // memory and time for nothing that shows, so the file is refused before it is decoded.
    static constexpr QSize LargestPicture{1440, 800};
    // How long one picture may show at most (a longer one is held to this).
    static constexpr qint64 LongestFrameMs = 1000;

    explicit VideoDecoder(QByteArray file);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder &) = delete;
    VideoDecoder &operator=(const VideoDecoder &) = delete;

    // Reads the file's header and the places of its pictures and opens the decoder. An
    // empty string when that worked, otherwise why not.
    QString open();
    // The next picture, the file's first again after its last; nullopt with `error` set
    // when the file cannot be decoded (or holds no picture at all).
    std::optional<Frame> next(QString *error);
    // How long one picture shows (from the track's default duration; 50 ms when it names
    // none; between 1 ms and LongestFrameMs).
    qint64 frameMs() const { return m_frameMs; }

    // The sizes the VP9 frames in one packet announce (a packet may hold several: a
    // superframe), each before it is decoded. A frame that takes its size from an earlier
    // one announces none. Exposed for tests.
    static std::vector<QSize> announcedSizes(const uchar *data, size_t size);

private:
    struct Packet
    {
        qsizetype offset = 0;
        qsizetype size = 0;
        qint64 ms = 0;
    };
    struct Codec;

    QByteArray m_file;
    std::vector<Packet> m_packets;
    std::unique_ptr<Codec> m_codec;
    size_t m_nextPacket = 0;
    qint64 m_packetMs = 0;
    qint64 m_frameMs = 50;
    bool m_atStart = true;
    int m_picturesSinceStart = 0;
};
