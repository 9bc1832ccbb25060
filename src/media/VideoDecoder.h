#pragma once
#include <QByteArray>
#include <QString>

#include <optional>

#include "media/VideoFrameSurface.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;

// The pictures of one video file held in memory, decoded by libavcodec in the calling
// thread, one after the other, from the start again after the last. No threads of its
// own: the decoder runs single-threaded, so a playing video wakes one thread of ours per
// picture and no pool behind it.
class VideoDecoder
{
public:
    struct Frame
    {
        VideoFrameSurface::YuvPicture picture; // valid until the next call
        qint64 ms = 0;                         // its time in the file
        bool first = false;                    // the file's first picture (again, after a loop)
    };

    explicit VideoDecoder(QByteArray file);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder &) = delete;
    VideoDecoder &operator=(const VideoDecoder &) = delete;

    // Reads the file's header and opens its video track's decoder. An empty string when
    // that worked, otherwise why not.
    QString open();
    // The next picture, the file's first again after its last; nullopt with `error` set
    // when the file cannot be decoded (or holds no picture at all).
    std::optional<Frame> next(QString *error);
    // How long one picture shows (from the track's frame rate; 50 ms when it names none).
    qint64 frameMs() const { return m_frameMs; }

private:
    bool rewind(QString *error);

    QByteArray m_file;
    qint64 m_readAt = 0;
    AVFormatContext *m_format = nullptr;
    AVIOContext *m_io = nullptr;
    AVCodecContext *m_codec = nullptr;
    AVPacket *m_packet = nullptr;
    AVFrame *m_frame = nullptr;
    int m_stream = -1;
    double m_timeBase = 0;
    qint64 m_frameMs = 50;
    bool m_draining = false;
    bool m_atStart = true;
    int m_picturesSinceStart = 0;

    static int readPacket(void *opaque, uint8_t *buffer, int size);
    static int64_t seek(void *opaque, int64_t offset, int whence);
};
