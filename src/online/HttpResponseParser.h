#pragma once
#include <QByteArray>
#include <QString>

#include <memory>

struct z_stream_s;

// Reads one HTTP/1 answer from the bytes of its connection, bounded: the status line and
// header (and a chunked body's trailer) may take maxBytes together, the body maxBytes after
// it is unframed (a length, chunks, the end of the connection) and again after it is
// inflated (gzip, deflate). One byte past a bound ends it with TooLarge at once and
// drops what the body held; nothing it keeps ever grows beyond its bound, however the
// bytes come. Interim answers (1xx) are skipped. A gzip body's members are inflated one
// after another; nothing else may follow a compressed stream. How the bytes are split
// never changes the outcome. It never touches a socket: the caller hands it what arrived
// and tells it when the connection ended.
class HttpResponseParser
{
public:
    // What a detail for logs shows of bytes a peer sent: at most ExcerptChars characters,
    // printable ASCII as it is (a backslash doubled), any other byte as \xNN, "..."
    // after when cut short.
    static constexpr qsizetype ExcerptChars = 64;
    static QString excerpt(const QByteArray &bytes);

    enum class State {
        Head,      // reading the status line and header
        HeadDone,  // the header is whole: see status() and location(), then beginBody()
        Body,
        Done,      // the answer is whole: takeBody()
        Failed,    // see failure()
    };
    enum class Failure { None, TooLarge, Invalid, Truncated };

    explicit HttpResponseParser(qint64 maxBytes);
    ~HttpResponseParser();
    HttpResponseParser(const HttpResponseParser &) = delete;
    HttpResponseParser &operator=(const HttpResponseParser &) = delete;

    // Takes bytes of the connection; returns how many it took. It stops taking at the end
    // of the header (HeadDone, until beginBody()), at the end of the answer (Done: the
    // rest is not part of it) and when it failed.
    qint64 feed(const char *data, qint64 size);
    qint64 feed(const QByteArray &data) { return feed(data.constData(), data.size()); }
    // The body follows the header: how it is framed and encoded is settled now (a length
    // over the bound fails here, before a byte of the body is read).
    void beginBody();
    // The connection ended: a body that runs to the end of the connection is whole now,
    // any other part cut short fails with Truncated.
    void endOfInput();

    State state() const { return m_state; }
    Failure failure() const { return m_failure; }
    // Why it failed, for logs (with an excerpt of the bytes at fault).
    QString failureDetail() const { return m_detail; }
    // The status once the header is whole (interim answers aside); 0 before.
    int status() const { return m_headWhole ? m_status : 0; }
    // The Location header, as it came.
    QByteArray location() const { return m_location; }
    // The body once Done (a second call finds nothing).
    QByteArray takeBody();
    // What it holds of the answer now (the line it reads, the body so far), for checks.
    qint64 heldBytes() const { return m_line.size() + m_deflateStart.size() + m_body.size(); }

private:
    enum class Framing { None, Length, Chunked, UntilClose };
    enum class ChunkPart { Size, Data, DataEnd, Trailer };
    enum class Coding { Identity, Gzip, Deflate };

    qint64 feedHead(const char *data, qint64 size);
    qint64 feedBody(const char *data, qint64 size);
    qint64 feedChunked(const char *data, qint64 size);
    // Takes one line ending in LF into m_line; true when it is whole. Counts against the
    // header's bound (head) or a chunk line's.
    bool takeLine(const char *data, qint64 size, qint64 &used, qint64 bound);
    void headerLine(const QByteArray &line);
    void headEnded();
    void content(const char *data, qint64 size);
    void inflate(const char *data, qint64 size);
    // Bytes follow the end of a compressed stream: true when they may begin a further
    // gzip member, otherwise it fails.
    bool nextMember();
    void bodyEnded();
    void fail(Failure failure, const QString &detail);

    const qint64 m_max;
    State m_state = State::Head;
    Failure m_failure = Failure::None;
    QString m_detail;

    QByteArray m_line;
    qint64 m_headBytes = 0;
    bool m_statusLineRead = false;
    int m_status = 0;
    bool m_headWhole = false;
    QByteArray m_location;
    QByteArray m_contentLength;   // the values as they came, one value once the header is whole
    bool m_hasContentLength = false;
    QByteArray m_transferEncoding;
    QByteArray m_contentEncoding;
    QByteArray m_lastHeader;

    Framing m_framing = Framing::None;
    qint64 m_remaining = 0;       // of the length, or of the current chunk
    ChunkPart m_chunkPart = ChunkPart::Size;
    Coding m_coding = Coding::Identity;
    qint64 m_encodedBytes = 0;    // the body as it came, unframed
    QByteArray m_deflateStart;    // the first bytes of a deflate body, until its kind shows
    std::unique_ptr<z_stream_s> m_zstream;
    bool m_inflateEnded = false;  // at the end of a stream (a gzip member), until more bytes come
    QByteArray m_body;
};
