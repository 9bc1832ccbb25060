#include "media/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstring>

namespace {

constexpr int IoBufferSize = 16 * 1024;

QString libavError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

} // namespace

VideoDecoder::VideoDecoder(QByteArray file)
    : m_file(std::move(file))
{
}

VideoDecoder::~VideoDecoder()
{
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_codec);
    avformat_close_input(&m_format);
    if (m_io) {
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
}

int VideoDecoder::readPacket(void *opaque, uint8_t *buffer, int size)
{
    auto *self = static_cast<VideoDecoder *>(opaque);
    const qint64 left = self->m_file.size() - self->m_readAt;
    if (left <= 0)
        return AVERROR_EOF;
    const int n = int(std::min<qint64>(size, left));
    std::memcpy(buffer, self->m_file.constData() + self->m_readAt, size_t(n));
    self->m_readAt += n;
    return n;
}

int64_t VideoDecoder::seek(void *opaque, int64_t offset, int whence)
{
    auto *self = static_cast<VideoDecoder *>(opaque);
    const qint64 size = self->m_file.size();
    qint64 at = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return size;
    case SEEK_SET:
        at = offset;
        break;
    case SEEK_CUR:
        at = self->m_readAt + offset;
        break;
    case SEEK_END:
        at = size + offset;
        break;
    default:
        return -1;
    }
    if (at < 0 || at > size)
        return -1;
    self->m_readAt = at;
    return at;
}

QString VideoDecoder::open()
{
    if (m_file.isEmpty())
        return QStringLiteral("the file is empty or missing");
    auto *buffer = static_cast<unsigned char *>(av_malloc(IoBufferSize));
    m_io = avio_alloc_context(buffer, IoBufferSize, 0, this, &VideoDecoder::readPacket, nullptr,
                              &VideoDecoder::seek);
    if (!m_io)
        av_free(buffer);
    m_format = avformat_alloc_context();
    if (!buffer || !m_io || !m_format)
        return QStringLiteral("out of memory");
    m_format->pb = m_io;
    m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Frees m_format itself when it fails.
    if (const int r = avformat_open_input(&m_format, nullptr, nullptr, nullptr); r < 0)
        return QStringLiteral("not a video file: %1").arg(libavError(r));
    if (const int r = avformat_find_stream_info(m_format, nullptr); r < 0)
        return QStringLiteral("the file's tracks cannot be read: %1").arg(libavError(r));
    const AVCodec *codec = nullptr;
    m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (m_stream < 0 || !codec)
        return QStringLiteral("the file has no video track this program can decode");
    const AVStream *stream = m_format->streams[m_stream];
    m_timeBase = av_q2d(stream->time_base);
    if (stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0)
        m_frameMs = std::max<qint64>(1, qRound64(1000.0 / av_q2d(stream->avg_frame_rate)));
    m_codec = avcodec_alloc_context3(codec);
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    if (!m_codec || !m_packet || !m_frame)
        return QStringLiteral("out of memory");
    if (const int r = avcodec_parameters_to_context(m_codec, stream->codecpar); r < 0)
        return QStringLiteral("the video track cannot be decoded: %1").arg(libavError(r));
    m_codec->thread_count = 1;
    if (const int r = avcodec_open2(m_codec, codec, nullptr); r < 0)
        return QStringLiteral("the video track cannot be decoded: %1").arg(libavError(r));
    return {};
}

bool VideoDecoder::rewind(QString *error)
{
    if (m_picturesSinceStart == 0) {
        *error = QStringLiteral("the file holds no picture");
        return false;
    }
    if (const int r = av_seek_frame(m_format, m_stream, 0, AVSEEK_FLAG_BACKWARD); r < 0) {
        *error = QStringLiteral("cannot go back to the video's start: %1").arg(libavError(r));
        return false;
    }
    avcodec_flush_buffers(m_codec);
    m_draining = false;
    m_atStart = true;
    m_picturesSinceStart = 0;
    return true;
}

std::optional<VideoDecoder::Frame> VideoDecoder::next(QString *error)
{
    if (!m_codec) {
        *error = QStringLiteral("the video is not open");
        return std::nullopt;
    }
    for (;;) {
        const int received = avcodec_receive_frame(m_codec, m_frame);
        if (received == 0) {
            Frame frame;
            VideoFrameSurface::YuvPicture &p = frame.picture;
            p.width = m_frame->width;
            p.height = m_frame->height;
            p.y = m_frame->data[0];
            p.yStride = m_frame->linesize[0];
            switch (m_frame->format) {
            case AV_PIX_FMT_YUV420P:
            case AV_PIX_FMT_YUVJ420P:
                p.u = m_frame->data[1];
                p.v = m_frame->data[2];
                p.uStride = m_frame->linesize[1];
                p.vStride = m_frame->linesize[2];
                p.uvStep = 1;
                break;
            case AV_PIX_FMT_NV12:
            case AV_PIX_FMT_NV21: {
                const bool vFirst = m_frame->format == AV_PIX_FMT_NV21;
                p.u = m_frame->data[1] + (vFirst ? 1 : 0);
                p.v = m_frame->data[1] + (vFirst ? 0 : 1);
                p.uStride = p.vStride = m_frame->linesize[1];
                p.uvStep = 2;
                break;
            }
            default:
                *error = QStringLiteral("the video's pixel format (%1) is not one this program shows")
                             .arg(QString::fromUtf8(av_get_pix_fmt_name(AVPixelFormat(m_frame->format))));
                return std::nullopt;
            }
            const int64_t pts = m_frame->best_effort_timestamp;
            // Damaged times may be anything: held within a range no video reaches.
            frame.ms = pts == AV_NOPTS_VALUE
                           ? qint64(m_picturesSinceStart) * m_frameMs
                           : qRound64(std::clamp(double(pts) * m_timeBase * 1000.0, -1e15, 1e15));
            frame.first = m_atStart;
            m_atStart = false;
            ++m_picturesSinceStart;
            return frame;
        }
        if (received == AVERROR_EOF) {
            if (!rewind(error))
                return std::nullopt;
            continue;
        }
        if (received != AVERROR(EAGAIN)) {
            *error = QStringLiteral("the video cannot be decoded: %1").arg(libavError(received));
            return std::nullopt;
        }
        // The decoder wants more of the file.
        const int read = m_draining ? AVERROR_EOF : av_read_frame(m_format, m_packet);
        if (read == AVERROR_EOF) {
            // The end of the file: what the decoder still holds comes out, then its end.
            m_draining = true;
            avcodec_send_packet(m_codec, nullptr);
            continue;
        }
        if (read < 0) {
            *error = QStringLiteral("the video file cannot be read: %1").arg(libavError(read));
            return std::nullopt;
        }
        if (m_packet->stream_index == m_stream) {
            const int sent = avcodec_send_packet(m_codec, m_packet);
            av_packet_unref(m_packet);
            if (sent < 0 && sent != AVERROR(EAGAIN)) {
                *error = QStringLiteral("the video cannot be decoded: %1").arg(libavError(sent));
                return std::nullopt;
            }
        } else {
            av_packet_unref(m_packet);
        }
    }
}
