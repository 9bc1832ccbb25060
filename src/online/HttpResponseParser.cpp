#include "online/HttpResponseParser.h"

#include <QList>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// A header may take as much as the body, and never less than this.
constexpr qint64 MinHeadBytes = 64 * 1024;
// A chunk's size line (hexadecimal digits, maybe extensions): a service that sends more
// is not one we talk to.
constexpr qint64 MaxChunkLineBytes = 4096;
// What one turn of inflating writes at most before it looks at the bound again.
constexpr qint64 InflateStepBytes = 64 * 1024;
// A header line longer than this gets room for the header's whole bound at once.
constexpr qint64 LineReserveStepBytes = 64 * 1024;

QList<QByteArray> codings(const QByteArray &header)
{
    QList<QByteArray> out;
    for (const QByteArray &part : header.split(',')) {
        const QByteArray name = part.trimmed().toLower();
        if (!name.isEmpty() && name != "identity")
            out.append(name);
    }
    return out;
}

// Decimal digits only, no sign, no more than the bound can ever need; -1 otherwise.
qint64 decimalLength(const QByteArray &text)
{
    if (text.isEmpty() || text.size() > 18)
        return -1;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The size of a chunk line ("1a2b", maybe followed by ";ext" or blanks); -1 when it is
// not one, -2 when it is larger than limit.
qint64 chunkSize(const QByteArray &line, qint64 limit)
{
    qint64 value = 0;
    int digits = 0;
    int i = 0;
    for (; i < line.size(); ++i) {
        const char c = line.at(i);
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        ++digits;
        value = value * 16 + digit;
        if (value > limit)
            return -2;
    }
    if (digits == 0)
        return -1;
    for (; i < line.size(); ++i) {
        const char c = line.at(i);
        if (c == ';')
            break;
        if (c != ' ' && c != '\t')
            return -1;
    }
    return value;
}

} // namespace

QString HttpResponseParser::excerpt(const QByteArray &bytes)
{
    QString out;
    for (const char c : bytes) {
        // A backslash is doubled, so that no text of the peer's reads as an escaped byte.
        const QString shown = c == '\\'               ? QStringLiteral("\\\\")
                              : c >= 0x20 && c < 0x7f ? QString(QLatin1Char(c))
                                                      : QStringLiteral("\\x%1").arg(uchar(c), 2, 16, QLatin1Char('0'));
        if (out.size() + shown.size() > ExcerptChars)
            return out + QStringLiteral("...");
        out += shown;
    }
    return out;
}

HttpResponseParser::HttpResponseParser(qint64 maxBytes)
    : m_max(std::max<qint64>(0, maxBytes))
{
}

HttpResponseParser::~HttpResponseParser()
{
    if (m_zstream)
        inflateEnd(m_zstream.get());
}

qint64 HttpResponseParser::feed(const char *data, qint64 size)
{
    qint64 used = 0;
    while (used < size) {
        qint64 took = 0;
        if (m_state == State::Head)
            took = feedHead(data + used, size - used);
        else if (m_state == State::Body)
            took = feedBody(data + used, size - used);
        else
            break;
        used += took;
        if (took == 0 && (m_state == State::Head || m_state == State::Body))
            break;   // never: each part takes a byte or moves on
    }
    return used;
}

bool HttpResponseParser::takeLine(const char *data, qint64 size, qint64 &used, qint64 bound)
{
    const char *start = data + used;
    const qint64 left = size - used;
    const auto *end = static_cast<const char *>(std::memchr(start, '\n', size_t(left)));
    const qint64 n = end ? end - start + 1 : left;
    if (m_line.size() + n > bound) {
        // Not one byte of it past the bound is kept.
        m_line = QByteArray();
        return false;
    }
    if (m_line.size() + n > m_line.capacity() && m_line.size() + n > LineReserveStepBytes)
        m_line.reserve(std::max(bound, m_line.size() + n));   // see content()
    m_line.append(start, n);
    used += n;
    if (!end)
        return false;
    m_line.chop(1);
    if (m_line.endsWith('\r'))
        m_line.chop(1);
    return true;
}

qint64 HttpResponseParser::feedHead(const char *data, qint64 size)
{
    const qint64 headBound = std::max(m_max, MinHeadBytes);
    qint64 used = 0;
    while (used < size && m_state == State::Head) {
        const qint64 before = used;
        const bool whole = takeLine(data, size, used, headBound - m_headBytes + m_line.size());
        m_headBytes += used - before;
        if (used == before && !whole) {
            fail(Failure::TooLarge, QStringLiteral("the header passed %1 bytes").arg(headBound));
            return used;
        }
        if (!whole)
            break;
        const QByteArray line = std::exchange(m_line, QByteArray());
        if (!m_statusLineRead) {
            // "HTTP/1.1 200 OK": the version, three digits, maybe a reason.
            const bool version = line.startsWith("HTTP/1.") && line.size() >= 12 && line.at(8) == ' ';
            const QByteArray code = line.mid(9, 3);
            const bool digits = code.size() == 3 && std::all_of(code.begin(), code.end(), [](char c) {
                return c >= '0' && c <= '9';
            });
            if (!version || !digits || (line.size() > 12 && line.at(12) != ' ')) {
                fail(Failure::Invalid, QStringLiteral("not an HTTP/1 status line"));
                return used;
            }
            m_status = code.toInt();
            if (m_status < 100 || m_status == 101) {
                fail(Failure::Invalid, QStringLiteral("status %1").arg(m_status));
                return used;
            }
            m_statusLineRead = true;
            continue;
        }
        if (line.isEmpty())
            headEnded();
        else
            headerLine(line);
    }
    return used;
}

void HttpResponseParser::headerLine(const QByteArray &line)
{
    if (line.at(0) == ' ' || line.at(0) == '\t') {
        // A value folded onto a further line.
        const QByteArray more = ' ' + line.trimmed();
        if (m_lastHeader == "content-length")
            m_contentLength += more;
        else if (m_lastHeader == "transfer-encoding")
            m_transferEncoding += more;
        else if (m_lastHeader == "content-encoding")
            m_contentEncoding += more;
        else if (m_lastHeader == "location")
            m_location += more;
        return;
    }
    const int colon = line.indexOf(':');
    if (colon <= 0) {
        fail(Failure::Invalid, QStringLiteral("a header line without a name"));
        return;
    }
    const QByteArray name = line.left(colon);
    if (std::any_of(name.begin(), name.end(), [](char c) { return uchar(c) <= ' ' || uchar(c) == 0x7f; })) {
        // "Transfer-Encoding : chunked" is no Transfer-Encoding field, though a reader
        // that trims the name takes it for one: two readers of one answer would frame its
        // body differently. An answer with a blank or a control character in a field
        // name is not read at all.
        fail(Failure::Invalid, QStringLiteral("a blank in the header name \"%1\"").arg(excerpt(name)));
        return;
    }
    // Only what reading the body and following a redirect need is kept.
    m_lastHeader = name.toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    // Fields of one name make one list. Appended in place: a header of many such fields
    // (as large as the bound lets it be) costs no more than its size.
    auto list = [&value](QByteArray &to) {
        if (!to.isEmpty())
            to += ", ";
        to += value;
    };
    if (m_lastHeader == "content-length") {
        m_hasContentLength = true;
        list(m_contentLength);   // one length in the end, see headEnded()
    } else if (m_lastHeader == "transfer-encoding") {
        list(m_transferEncoding);
    } else if (m_lastHeader == "content-encoding") {
        list(m_contentEncoding);
    } else if (m_lastHeader == "location") {
        m_location = value;
    }
}

void HttpResponseParser::headEnded()
{
    if (m_status >= 100 && m_status < 200) {
        // An interim answer (100 Continue and the like): the real one follows. Its bytes
        // stay counted against the header's bound.
        m_statusLineRead = false;
        m_status = 0;
        m_location.clear();
        m_contentLength.clear();
        m_hasContentLength = false;
        m_transferEncoding.clear();
        m_contentEncoding.clear();
        m_lastHeader.clear();
        return;
    }
    if (m_hasContentLength) {
        // "13", "13, 13" or two fields of 13 are one length of 13; two different ones
        // leave the body's end in doubt.
        QByteArray length;
        for (const QByteArray &part : m_contentLength.split(',')) {
            const QByteArray one = part.trimmed();
            if (one.isEmpty())
                continue;
            if (!length.isEmpty() && one != length) {
                fail(Failure::Invalid, QStringLiteral("two different lengths"));
                return;
            }
            length = one;
        }
        if (length.isEmpty()) {
            fail(Failure::Invalid, QStringLiteral("a length without a value"));
            return;
        }
        m_contentLength = length;
    }
    m_headWhole = true;
    m_state = State::HeadDone;
}

void HttpResponseParser::beginBody()
{
    if (m_state != State::HeadDone)
        return;
    m_state = State::Body;

    if (m_status == 204 || m_status == 304) {
        m_framing = Framing::None;
    } else if (!m_transferEncoding.isEmpty()) {
        if (codings(m_transferEncoding) != QList<QByteArray>{"chunked"}) {
            fail(Failure::Invalid, QStringLiteral("transfer coding \"%1\"").arg(excerpt(m_transferEncoding)));
            return;
        }
        m_framing = Framing::Chunked;
    } else if (m_hasContentLength) {
        const qint64 length = decimalLength(m_contentLength);
        if (length < 0 && m_contentLength.size() > 18
            && std::all_of(m_contentLength.begin(), m_contentLength.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            fail(Failure::TooLarge, QStringLiteral("a length of %1").arg(excerpt(m_contentLength)));
            return;
        }
        if (length < 0) {
            fail(Failure::Invalid, QStringLiteral("a length of \"%1\"").arg(excerpt(m_contentLength)));
            return;
        }
        if (length > m_max) {
            fail(Failure::TooLarge, QStringLiteral("a length of %1 over %2").arg(length).arg(m_max));
            return;
        }
        m_framing = Framing::Length;
        m_remaining = length;
    } else {
        m_framing = Framing::UntilClose;
    }

    const QList<QByteArray> contentCodings = codings(m_contentEncoding);
    if (contentCodings.isEmpty()) {
        m_coding = Coding::Identity;
        if (m_framing == Framing::Length)
            m_body.reserve(m_remaining);
    } else if (contentCodings.size() == 1 && (contentCodings.first() == "gzip" || contentCodings.first() == "x-gzip")) {
        m_coding = Coding::Gzip;
        m_zstream = std::make_unique<z_stream_s>();
        // A gzip or a zlib header, whichever it is.
        if (inflateInit2(m_zstream.get(), 15 + 32) != Z_OK) {
            m_zstream.reset();
            fail(Failure::Invalid, QStringLiteral("no inflater"));
            return;
        }
    } else if (contentCodings.size() == 1 && contentCodings.first() == "deflate") {
        m_coding = Coding::Deflate;   // the inflater is made once its first bytes show its kind
    } else {
        fail(Failure::Invalid, QStringLiteral("content coding \"%1\"").arg(excerpt(m_contentEncoding)));
        return;
    }

    if (m_framing == Framing::None || (m_framing == Framing::Length && m_remaining == 0))
        bodyEnded();
}

qint64 HttpResponseParser::feedBody(const char *data, qint64 size)
{
    switch (m_framing) {
    case Framing::Length: {
        const qint64 n = std::min(size, m_remaining);
        content(data, n);
        m_remaining -= n;
        if (m_state == State::Body && m_remaining == 0)
            bodyEnded();
        return n;
    }
    case Framing::UntilClose:
        content(data, size);
        return size;
    case Framing::Chunked:
        return feedChunked(data, size);
    case Framing::None:
        break;
    }
    return 0;
}

qint64 HttpResponseParser::feedChunked(const char *data, qint64 size)
{
    const qint64 headBound = std::max(m_max, MinHeadBytes);
    qint64 used = 0;
    while (used < size && m_state == State::Body) {
        switch (m_chunkPart) {
        case ChunkPart::Size: {
            const qint64 before = used;
            const bool whole = takeLine(data, size, used, MaxChunkLineBytes);
            if (!whole && used == before) {
                fail(Failure::Invalid, QStringLiteral("a chunk line over %1 bytes").arg(MaxChunkLineBytes));
                return used;
            }
            if (!whole)
                break;
            const qint64 n = chunkSize(std::exchange(m_line, QByteArray()), m_max - m_encodedBytes);
            if (n == -2) {
                fail(Failure::TooLarge, QStringLiteral("a chunk past %1 bytes").arg(m_max));
                return used;
            }
            if (n < 0) {
                fail(Failure::Invalid, QStringLiteral("not a chunk line"));
                return used;
            }
            m_remaining = n;
            m_chunkPart = n == 0 ? ChunkPart::Trailer : ChunkPart::Data;
            break;
        }
        case ChunkPart::Data: {
            const qint64 n = std::min(size - used, m_remaining);
            content(data + used, n);
            used += n;
            m_remaining -= n;
            if (m_remaining == 0)
                m_chunkPart = ChunkPart::DataEnd;
            break;
        }
        case ChunkPart::DataEnd: {
            // The line end after a chunk's data, and nothing else.
            const qint64 before = used;
            const bool whole = takeLine(data, size, used, 2);
            if ((!whole && used == before) || (whole && !m_line.isEmpty())) {
                fail(Failure::Invalid, QStringLiteral("a chunk longer than it said"));
                return used;
            }
            if (whole) {
                m_line.clear();
                m_chunkPart = ChunkPart::Size;
            }
            break;
        }
        case ChunkPart::Trailer: {
            // Header lines after the last chunk: counted with the header, not kept.
            const qint64 before = used;
            const bool whole = takeLine(data, size, used, headBound - m_headBytes + m_line.size());
            m_headBytes += used - before;
            if (!whole && used == before) {
                fail(Failure::TooLarge, QStringLiteral("the header passed %1 bytes").arg(headBound));
                return used;
            }
            if (!whole)
                break;
            if (std::exchange(m_line, QByteArray()).isEmpty())
                bodyEnded();
            break;
        }
        }
    }
    return used;
}

void HttpResponseParser::content(const char *data, qint64 size)
{
    if (size <= 0)
        return;
    // What comes before the bound is read first: a fault within it is found whether the
    // bytes come all at once or a few at a time.
    const qint64 within = std::min(size, m_max - m_encodedBytes);
    m_encodedBytes += within;
    if (within > 0) {
        if (m_coding == Coding::Identity) {
            // Room for the whole bound at once when it outgrows what it has: the system
            // gives the pages only as they are written, where growing step by step copied
            // the body again and again and held two copies meanwhile.
            if (m_body.size() + within > m_body.capacity())
                m_body.reserve(m_max + 1);
            m_body.append(data, within);
        } else {
            inflate(data, within);
        }
    }
    if (within < size)
        fail(Failure::TooLarge, QStringLiteral("a body past %1 bytes").arg(m_max));
}

void HttpResponseParser::inflate(const char *data, qint64 size)
{
    if (m_inflateEnded && !nextMember())
        return;
    QByteArray start;
    if (!m_zstream) {
        // deflate: a zlib stream as the standard says, or a bare one as some services
        // send; the first two bytes tell.
        m_deflateStart.append(data, size);
        if (m_deflateStart.size() < 2)
            return;
        const auto b0 = uchar(m_deflateStart.at(0));
        const auto b1 = uchar(m_deflateStart.at(1));
        const bool zlibHeader = (b0 & 0x0f) == 8 && (b0 * 256 + b1) % 31 == 0;
        m_zstream = std::make_unique<z_stream_s>();
        if (inflateInit2(m_zstream.get(), zlibHeader ? 15 : -15) != Z_OK) {
            m_zstream.reset();
            fail(Failure::Invalid, QStringLiteral("no inflater"));
            return;
        }
        start = std::exchange(m_deflateStart, QByteArray());
        data = start.constData();
        size = start.size();
    }
    z_stream_s *z = m_zstream.get();
    z->next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    z->avail_in = uInt(size);
    for (;;) {
        // Room for one step, never past one byte over the bound: that byte is enough to
        // refuse it, however much more the stream would give.
        const qint64 had = m_body.size();
        const qint64 room = std::min(InflateStepBytes, m_max + 1 - had);
        if (had + room > m_body.capacity())
            m_body.reserve(m_max + 1);   // see content()
        m_body.resize(had + room);
        z->next_out = reinterpret_cast<Bytef *>(m_body.data() + had);
        z->avail_out = uInt(room);
        const int result = ::inflate(z, Z_NO_FLUSH);
        m_body.resize(had + room - z->avail_out);
        if (m_body.size() > m_max) {
            fail(Failure::TooLarge, QStringLiteral("a body inflating past %1 bytes").arg(m_max));
            return;
        }
        if (result == Z_STREAM_END) {
            m_inflateEnded = true;
            if (z->avail_in == 0 || !nextMember())
                return;
            continue;
        }
        if (result != Z_OK && result != Z_BUF_ERROR) {
            fail(Failure::Invalid, QStringLiteral("a damaged compressed body"));
            return;
        }
        if (z->avail_in == 0 && z->avail_out != 0)
            return;   // all of it taken, all it gave out written
    }
}

bool HttpResponseParser::nextMember()
{
    // A gzip body may be several members one after the other (as gzip(1) writes them when
    // files are joined), inflated as one; the next bytes begin a further member or the
    // body is refused (trailing zeros too). A deflate body is one stream, and nothing may
    // follow it.
    if (m_coding != Coding::Gzip || inflateReset2(m_zstream.get(), 15 + 16) != Z_OK) {
        fail(Failure::Invalid, QStringLiteral("bytes after the end of the compressed body"));
        return false;
    }
    m_inflateEnded = false;
    return true;
}

void HttpResponseParser::bodyEnded()
{
    if (m_coding != Coding::Identity && m_encodedBytes > 0 && !m_inflateEnded) {
        fail(Failure::Invalid, QStringLiteral("a compressed body that breaks off"));
        return;
    }
    m_state = State::Done;
}

void HttpResponseParser::endOfInput()
{
    switch (m_state) {
    case State::Head:
        fail(Failure::Truncated, m_headBytes == 0 ? QStringLiteral("closed without an answer")
                                                  : QStringLiteral("closed within the header"));
        break;
    case State::HeadDone:
        beginBody();
        if (m_state == State::Body)
            endOfInput();
        break;
    case State::Body:
        if (m_framing == Framing::UntilClose)
            bodyEnded();
        else
            fail(Failure::Truncated, QStringLiteral("closed within the body"));
        break;
    case State::Done:
    case State::Failed:
        break;
    }
}

void HttpResponseParser::fail(Failure failure, const QString &detail)
{
    if (m_state == State::Failed)
        return;
    m_state = State::Failed;
    m_failure = failure;
    m_detail = detail;
    m_body = QByteArray();   // nothing of a refused answer is kept
    m_line = QByteArray();
}

QByteArray HttpResponseParser::takeBody()
{
    if (m_state != State::Done)
        return {};
    return std::exchange(m_body, QByteArray());
}
