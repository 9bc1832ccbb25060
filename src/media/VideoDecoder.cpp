#include "media/VideoDecoder.h"

#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>
#include <webm/callback.h>
#include <webm/reader.h>
#include <webm/status.h>
#include <webm/webm_parser.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

struct VideoDecoder::Codec
{
    vpx_codec_ctx_t context{};
    vpx_codec_iter_t iterator = nullptr; // the pictures of the last packet not yet taken
    bool open = false;
    size_t refusedBuffer = 0; // the size of a picture buffer refused since the last packet

    // The picture buffers the decoder took from us; reused once it gives them back.
    struct Buffer
    {
        uint8_t *data = nullptr;
        size_t size = 0;
        bool inUse = false;
    };
    std::vector<std::unique_ptr<Buffer>> buffers;

    ~Codec()
    {
        if (open)
            vpx_codec_destroy(&context);
        for (const auto &b : buffers)
            std::free(b->data);
    }
    QString error() { return QString::fromUtf8(vpx_codec_error(&context)); }

    // The decoder asks us for every picture buffer. A frame header read before decoding
    // tells the size of the packet's first frame only: a frame packed after it without an
    // index is decoded too, so the bound is kept here as well. The largest picture, in
    // rows of 32 bytes, with a border of 160 pixels all round (more than libvpx keeps).
    static constexpr size_t LargestBuffer =
        size_t((LargestPicture.width() + 2 * 160 + 31) / 32 * 32) * size_t(LargestPicture.height() + 2 * 160) * 3 / 2
        + 4096;
    static int getBuffer(void *priv, size_t minSize, vpx_codec_frame_buffer_t *fb)
    {
        auto *codec = static_cast<Codec *>(priv);
        if (minSize > LargestBuffer) {
            codec->refusedBuffer = minSize;
            return -1;
        }
        Buffer *buffer = nullptr;
        for (const auto &b : codec->buffers) {
            if (!b->inUse) {
                buffer = b.get();
                break;
            }
        }
        if (!buffer) {
            codec->buffers.push_back(std::make_unique<Buffer>());
            buffer = codec->buffers.back().get();
        }
        if (buffer->size < minSize) {
            // The decoder wants its buffers zeroed when they are new.
            std::free(buffer->data);
            buffer->data = static_cast<uint8_t *>(std::calloc(minSize, 1));
            buffer->size = buffer->data ? minSize : 0;
            if (!buffer->data)
                return -1;
        }
        buffer->inUse = true;
        fb->data = buffer->data;
        fb->size = buffer->size;
        fb->priv = buffer; // given back to releaseBuffer
        return 0;
    }
    static int releaseBuffer(void *, vpx_codec_frame_buffer_t *fb)
    {
        if (auto *buffer = static_cast<Buffer *>(fb->priv))
            buffer->inUse = false;
        return 0;
    }
};

namespace {

// The file in memory as libwebm's parser reads it.
class MemoryReader : public webm::Reader
{
public:
    explicit MemoryReader(const QByteArray &bytes)
        : m_bytes(bytes)
    {
    }
    webm::Status Read(std::size_t count, std::uint8_t *buffer, std::uint64_t *read) override
    {
        const std::uint64_t n = std::min<std::uint64_t>(count, left());
        *read = n;
        if (n == 0)
            return webm::Status(webm::Status::kEndOfFile);
        std::memcpy(buffer, m_bytes.constData() + m_at, size_t(n));
        m_at += n;
        return webm::Status(n == count ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
    }
    webm::Status Skip(std::uint64_t count, std::uint64_t *skipped) override
    {
        const std::uint64_t n = std::min<std::uint64_t>(count, left());
        *skipped = n;
        if (n == 0)
            return webm::Status(webm::Status::kEndOfFile);
        m_at += n;
        return webm::Status(n == count ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
    }
    std::uint64_t Position() const override { return m_at; }

private:
    std::uint64_t left() const { return std::uint64_t(m_bytes.size()) - m_at; }
    const QByteArray &m_bytes;
    std::uint64_t m_at = 0;
};

// Collects, while libwebm parses the file, the first VP9 video track and where each of
// its pictures lies, with its time.
class PacketList : public webm::Callback
{
public:
    struct Packet
    {
        std::uint64_t offset;
        std::uint64_t size;
        double ms;
    };

    explicit PacketList(std::uint64_t fileSize)
        : m_fileSize(fileSize)
    {
    }

    std::vector<Packet> packets;
    std::uint64_t track = 0; // 0: no VP9 video track (yet)
    QSize size;
    std::uint64_t defaultDurationNs = 0;
    QString otherCodec;      // the codec of a video track that is not VP9

    webm::Status OnElementBegin(const webm::ElementMetadata &metadata, webm::Action *action) override
    {
        *action = webm::Action::kRead;
        // An element that claims more than the file holds is where the usable part ends
        // (a file cut short, or a damaged size); the segment and a cluster may run on
        // past it, their elements are checked one by one. So nothing is ever made
        // larger than the file itself.
        if (metadata.id == webm::Id::kSegment || metadata.id == webm::Id::kCluster
            || metadata.size == webm::kUnknownElementSize)
            return webm::Status(webm::Status::kOkCompleted);
        if (metadata.position > m_fileSize || metadata.size > m_fileSize - metadata.position)
            return webm::Status(webm::Status::kInvalidElementSize);
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnInfo(const webm::ElementMetadata &, const webm::Info &info) override
    {
        m_timecodeScale = info.timecode_scale.value();
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnTrackEntry(const webm::ElementMetadata &, const webm::TrackEntry &entry) override
    {
        if (track != 0 || entry.track_type.value() != webm::TrackType::kVideo)
            return webm::Status(webm::Status::kOkCompleted);
        if (entry.codec_id.value() != "V_VP9") {
            otherCodec = QString::fromStdString(entry.codec_id.value());
            return webm::Status(webm::Status::kOkCompleted);
        }
        track = entry.track_number.value();
        const webm::Video &video = entry.video.value();
        size = QSize(int(std::min<std::uint64_t>(video.pixel_width.value(), 1u << 20)),
                     int(std::min<std::uint64_t>(video.pixel_height.value(), 1u << 20)));
        if (entry.default_duration.is_present())
            defaultDurationNs = entry.default_duration.value();
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnClusterBegin(const webm::ElementMetadata &, const webm::Cluster &cluster,
                                webm::Action *action) override
    {
        *action = webm::Action::kRead;
        m_clusterTime = cluster.timecode.value();
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnSimpleBlockBegin(const webm::ElementMetadata &, const webm::SimpleBlock &block,
                                    webm::Action *action) override
    {
        return blockBegin(block, action);
    }
    webm::Status OnBlockBegin(const webm::ElementMetadata &, const webm::Block &block, webm::Action *action) override
    {
        return blockBegin(block, action);
    }
    webm::Status OnFrame(const webm::FrameMetadata &frame, webm::Reader *reader, std::uint64_t *left) override
    {
        if (frame.position <= m_fileSize && frame.size <= m_fileSize - frame.position && frame.size > 0)
            packets.push_back({frame.position, frame.size, m_blockMs});
        while (*left > 0) {
            std::uint64_t skipped = 0;
            const webm::Status status = reader->Skip(*left, &skipped);
            *left -= skipped;
            if (!status.ok())
                return status;
        }
        return webm::Status(webm::Status::kOkCompleted);
    }

private:
    webm::Status blockBegin(const webm::Block &block, webm::Action *action)
    {
        *action = track != 0 && block.track_number == track ? webm::Action::kRead : webm::Action::kSkip;
        // Ticks of the time scale (nanoseconds each); damaged values may be anything,
        // the timeline downstream holds any step to a second.
        m_blockMs = (double(m_clusterTime) + double(block.timecode)) * double(m_timecodeScale) / 1e6;
        return webm::Status(webm::Status::kOkCompleted);
    }

    std::uint64_t m_fileSize;
    std::uint64_t m_timecodeScale = 1000000;
    std::uint64_t m_clusterTime = 0;
    double m_blockMs = 0;
};

// Reads the bits of a VP9 frame header, most significant first; past the end, zeros and
// `overrun` set.
class BitReader
{
public:
    BitReader(const uchar *data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    unsigned read(int bits)
    {
        unsigned value = 0;
        for (int i = 0; i < bits; ++i) {
            unsigned bit = 0;
            if (m_at / 8 < m_size)
                bit = (m_data[m_at / 8] >> (7 - m_at % 8)) & 1;
            else
                overrun = true;
            ++m_at;
            value = (value << 1) | bit;
        }
        return value;
    }
    bool overrun = false;

private:
    const uchar *m_data;
    size_t m_size;
    size_t m_at = 0;
};

// The size one VP9 frame announces in its uncompressed header, if it announces one.
std::optional<QSize> frameSize(const uchar *data, size_t size)
{
    BitReader bits(data, size);
    if (bits.read(2) != 2) // frame marker
        return std::nullopt;
    const unsigned low = bits.read(1);
    const unsigned profile = (bits.read(1) << 1) | low;
    if (profile == 3)
        bits.read(1);
    if (bits.read(1)) // shows an earlier frame again
        return std::nullopt;
    const bool keyFrame = bits.read(1) == 0;
    const bool shown = bits.read(1);
    const bool errorResilient = bits.read(1);
    auto colourConfig = [&] {
        if (profile >= 2)
            bits.read(1);
        const unsigned colourSpace = bits.read(3);
        if (colourSpace != 7) { // not RGB
            bits.read(1);
            if (profile == 1 || profile == 3)
                bits.read(3);
        } else if (profile == 1 || profile == 3) {
            bits.read(1);
        }
    };
    auto explicitSize = [&]() -> std::optional<QSize> {
        const int width = int(bits.read(16)) + 1;
        const int height = int(bits.read(16)) + 1;
        if (bits.overrun)
            return std::nullopt;
        return QSize(width, height);
    };
    if (keyFrame) {
        if (bits.read(24) != 0x498342) // sync code
            return std::nullopt;
        colourConfig();
        return explicitSize();
    }
    const bool intraOnly = shown ? false : bits.read(1);
    if (!errorResilient)
        bits.read(2); // reset frame context
    if (intraOnly) {
        if (bits.read(24) != 0x498342)
            return std::nullopt;
        if (profile > 0)
            colourConfig();
        bits.read(8); // refresh frame flags
        return explicitSize();
    }
    bits.read(8);                 // refresh frame flags
    bits.read(3 * 4);             // reference indices and sign biases
    for (int i = 0; i < 3; ++i) { // the size of a reference, or its own
        if (bits.read(1))
            return std::nullopt;
    }
    return explicitSize();
}

} // namespace

std::vector<QSize> VideoDecoder::announcedSizes(const uchar *data, size_t size)
{
    std::vector<QSize> sizes;
    if (!data || size == 0)
        return sizes;
    // A superframe: frames one after the other, their sizes in an index at the end that
    // begins and ends with the same marker byte.
    const uchar marker = data[size - 1];
    if ((marker & 0xe0) == 0xc0) {
        const int frames = (marker & 7) + 1;
        const int bytesPerSize = ((marker >> 3) & 3) + 1;
        const size_t indexSize = 2 + size_t(bytesPerSize) * size_t(frames);
        if (size >= indexSize && data[size - indexSize] == marker) {
            const uchar *entry = data + size - indexSize + 1;
            size_t at = 0;
            for (int i = 0; i < frames; ++i) {
                size_t length = 0;
                for (int b = 0; b < bytesPerSize; ++b)
                    length |= size_t(*entry++) << (8 * b);
                if (length > size - indexSize - at)
                    break;
                if (const std::optional<QSize> s = frameSize(data + at, length))
                    sizes.push_back(*s);
                at += length;
            }
            return sizes;
        }
    }
    if (const std::optional<QSize> s = frameSize(data, size))
        sizes.push_back(*s);
    return sizes;
}

VideoDecoder::VideoDecoder(QByteArray file)
    : m_file(std::move(file))
{
}

VideoDecoder::~VideoDecoder() = default;

namespace {

QString sizeText(QSize size)
{
    return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
}

bool tooLarge(QSize size)
{
    return size.width() > VideoDecoder::LargestPicture.width() || size.height() > VideoDecoder::LargestPicture.height();
}

} // namespace

QString VideoDecoder::open()
{
    if (m_file.isEmpty())
        return QStringLiteral("the file is empty or missing");
    PacketList list(std::uint64_t(m_file.size()));
    MemoryReader reader(m_file);
    webm::Status status(webm::Status::kOkCompleted);
    try {
        webm::WebmParser parser;
        status = parser.Feed(&list, &reader);
    } catch (const std::bad_alloc &) {
        return QStringLiteral("out of memory");
    }
    if (list.track == 0) {
        if (!list.otherCodec.isEmpty())
            return QStringLiteral("the video track is %1, not VP9").arg(list.otherCodec);
        return status.completed_ok() ? QStringLiteral("the file has no VP9 video track")
                                     : QStringLiteral("not a WebM video file (%1)").arg(status.code);
    }
    if (tooLarge(list.size))
        return QStringLiteral("the video's pictures (%1) are larger than %2").arg(sizeText(list.size), sizeText(LargestPicture));
    // A file cut short or damaged further on plays the pictures before the damage.
    if (list.packets.empty())
        return QStringLiteral("the file holds no picture");
    m_packets.reserve(list.packets.size());
    for (const PacketList::Packet &p : list.packets)
        m_packets.push_back({qsizetype(p.offset), qsizetype(p.size), qRound64(std::clamp(p.ms, -1e15, 1e15))});
    if (list.defaultDurationNs > 0)
        m_frameMs = std::clamp<qint64>(qint64(list.defaultDurationNs / 1000000), 1, LongestFrameMs);

    m_codec = std::make_unique<Codec>();
    vpx_codec_dec_cfg_t config{};
    config.threads = 1;
    if (vpx_codec_dec_init(&m_codec->context, vpx_codec_vp9_dx(), &config, 0) != VPX_CODEC_OK)
        return QStringLiteral("the VP9 decoder cannot start: %1").arg(m_codec->error());
    m_codec->open = true;
    if (vpx_codec_set_frame_buffer_functions(&m_codec->context, &Codec::getBuffer, &Codec::releaseBuffer,
                                             m_codec.get())
        != VPX_CODEC_OK)
        return QStringLiteral("the VP9 decoder cannot take its picture buffers from us: %1").arg(m_codec->error());
    return {};
}

std::optional<VideoDecoder::Frame> VideoDecoder::next(QString *error)
{
    if (!m_codec || !m_codec->open) {
        *error = QStringLiteral("the video is not open");
        return std::nullopt;
    }
    for (;;) {
        if (vpx_image_t *image = vpx_codec_get_frame(&m_codec->context, &m_codec->iterator)) {
            if (image->fmt != VPX_IMG_FMT_I420) {
                *error = QStringLiteral("the video's pixel format (%1) is not one this program shows").arg(int(image->fmt));
                return std::nullopt;
            }
            const QSize size(int(image->d_w), int(image->d_h));
            if (tooLarge(size)) {
                *error = QStringLiteral("the video's pictures (%1) are larger than %2").arg(sizeText(size), sizeText(LargestPicture));
                return std::nullopt;
            }
            Frame frame;
            VideoFrameSurface::YuvPicture &p = frame.picture;
            p.width = size.width();
            p.height = size.height();
            p.y = image->planes[VPX_PLANE_Y];
            p.u = image->planes[VPX_PLANE_U];
            p.v = image->planes[VPX_PLANE_V];
            p.yStride = image->stride[VPX_PLANE_Y];
            p.uStride = image->stride[VPX_PLANE_U];
            p.vStride = image->stride[VPX_PLANE_V];
            p.uvStep = 1;
            frame.ms = m_packetMs;
            frame.first = m_atStart;
            m_atStart = false;
            ++m_picturesSinceStart;
            return frame;
        }
        if (m_nextPacket >= m_packets.size()) {
            if (m_picturesSinceStart == 0) {
                *error = QStringLiteral("the file holds no picture");
                return std::nullopt;
            }
            // From the start again: the first picture is a key frame, which needs
            // nothing decoded before it.
            m_nextPacket = 0;
            m_atStart = true;
            m_picturesSinceStart = 0;
        }
        const Packet &packet = m_packets[m_nextPacket++];
        const auto *data = reinterpret_cast<const uchar *>(m_file.constData()) + packet.offset;
        for (const QSize &size : announcedSizes(data, size_t(packet.size))) {
            if (tooLarge(size)) {
                *error = QStringLiteral("the video's pictures (%1) are larger than %2").arg(sizeText(size), sizeText(LargestPicture));
                return std::nullopt;
            }
        }
        m_packetMs = packet.ms;
        m_codec->iterator = nullptr;
        m_codec->refusedBuffer = 0;
        if (vpx_codec_decode(&m_codec->context, data, unsigned(packet.size), nullptr, 0) != VPX_CODEC_OK) {
            if (m_codec->refusedBuffer > 0)
                *error = QStringLiteral("the video's pictures are larger than %1 (a picture buffer of %2 bytes was asked for)")
                             .arg(sizeText(LargestPicture))
                             .arg(m_codec->refusedBuffer);
            else
                *error = QStringLiteral("the video cannot be decoded: %1").arg(m_codec->error());
            return std::nullopt;
        }
    }
}
