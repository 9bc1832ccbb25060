/*
 * Collects the bytes of each connection in m_buffers until a head and the body it announces are
 * complete, then records the request and chooses a response by route or from the status queue. The
 * response goes to answer() at once, after a delay or on release, unless it is never to be sent.
 * answer() lowers the pending count and picks the way of writing; large bodies are topped up from
 * bytesWritten instead of being built whole. All of this needs a running event loop, which
 * waitUntil() provides. The zlib helpers at the end make compressed bodies.
 */
#include "support/HttpTestServer.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <memory>
#include <utility>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>

#include <zlib.h>

namespace kvtest {

HttpTestServer::HttpTestServer(QObject *parent)
    : QObject(parent)
    , m_server(std::make_unique<QTcpServer>())
{
    listen();
}

HttpTestServer::HttpTestServer(const QHostAddress &address, QObject *parent)
    : QObject(parent)
    , m_server(std::make_unique<QTcpServer>())
    , m_address(address)
{
    listen();
}

HttpTestServer::HttpTestServer(const QSslCertificate &certificate, const QSslKey &key, QObject *parent)
    : QObject(parent)
    , m_tls(true)
{
    auto server = std::make_unique<QSslServer>();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certificate);
    tls.setPrivateKey(key);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);   // the client shows no certificate
    server->setSslConfiguration(tls);
    m_server = std::move(server);
    listen();
}

void HttpTestServer::listen()
{
    m_server->listen(m_address, 0);
    // Over TLS a connection is handed over once its handshake is done.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                if (!socket->property("kvClosedByServer").toBool())
                    ++m_closedByClient;
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // The pointer serves only as a key here. An entry left behind would hand its bytes to
            // a later socket created at the same address.
            connect(socket, &QObject::destroyed, this, [this, socket] { m_buffers.remove(socket); });
        }
    });
}

HttpTestServer::~HttpTestServer()
{
    // Connections still open (a slow or silent answer) go first, while the tables their
    // signals reach are still there. Direct children only: a TLS connection holds its plain
    // socket as a child, which goes with it.
    const auto sockets = m_server->findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly);
    for (QTcpSocket *socket : sockets) {
        // Cut before the delete, which can emit disconnected on an open socket and would be
        // counted as a close by the client.
        socket->disconnect(this);
        delete socket;
    }
}

QUrl HttpTestServer::url(const QString &path) const
{
    QString host = m_address.toString();
    if (m_address.protocol() == QAbstractSocket::IPv6Protocol)
        host = QLatin1Char('[') + host + QLatin1Char(']');
    // The path goes in last, so a percent sequence in it, such as %20, is not taken for a place
    // marker by a later arg().
    return QUrl(QStringLiteral("%1://%2:%3%4")
                    .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"), host)
                    .arg(port())
                    .arg(path));
}

void HttpTestServer::route(const QString &path, Handler handler)
{
    m_routes.insert(path, std::move(handler));
}

void HttpTestServer::serve(const QString &path, const Response &response)
{
    route(path, [response](const Request &) { return response; });
}

void HttpTestServer::serveJson(const QString &path, const QByteArray &json, int status)
{
    Response r;
    r.status = status;
    r.body = json;
    serve(path, r);
}

bool HttpTestServer::waitForRequests(int count, int timeoutMs)
{
    return waitUntil([&] { return requests.size() >= count; }, timeoutMs);
}

void HttpTestServer::releaseHeld()
{
    // The list is emptied before the first answer goes out, so a held response is not sent twice.
    // answer() copes with sockets that have gone meanwhile.
    const auto held = std::exchange(m_held, {});
    for (const auto &[socket, response] : held)
        answer(socket, response);
}

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // time-out of 0.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents does not by itself carry out deleteLater here; without this, closed
        // sockets would linger during the wait.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void HttpTestServer::read(QTcpSocket *socket)
{
    QByteArray &buf = m_buffers[socket];
    buf += socket->readAll();
    const int headerEnd = buf.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    const QList<QByteArray> lines = buf.left(headerEnd).split('\n');
    Request request;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        // Names are lowered so that the lookups below find them however they were sent. A repeated
        // header keeps its last value, and a line with nothing before the colon is skipped.
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    // A missing or unreadable length gives 0, so the request ends with its head. With the blank
    // line found at 100 and a length of 20, 124 bytes must be there.
    const int length = request.headers.value("content-length").toInt();
    if (buf.size() < headerEnd + 4 + length)
        return;
    const QList<QByteArray> first = lines.first().trimmed().split(' ');
    request.method = first.value(0);
    const QString target = QString::fromLatin1(first.value(1));
    request.path = target.section(QLatin1Char('?'), 0, 0);
    request.contentType = request.headers.value("content-type");
    request.body = buf.mid(headerEnd + 4, length);
    request.json = QJsonDocument::fromJson(request.body).object();
    // buf refers to the entry removed here, so it must not be used below; what is needed has been
    // copied out. Bytes after the body are dropped with it.
    m_buffers.remove(socket);

    requests.append(request);
    // Counted before the signal and the hook, so both see the request as pending. The count falls
    // again in answer() or, for a response that is never sent, on disconnect.
    ++m_pending;
    m_mostConcurrent = std::max(m_mostConcurrent, m_pending);
    emit requestReceived();
    if (beforeAnswer)
        beforeAnswer(request);

    Response response;
    // The handler runs now even for a delayed or held response; only the sending waits.
    if (const auto it = m_routes.constFind(request.path); it != m_routes.constEnd())
        response = it.value()(request);
    else
        response.status = statuses.isEmpty() ? 200 : statuses.takeFirst();
    if (response.neverAnswer) {
        // The client gives up by itself; the request no longer counts once it does.
        connect(socket, &QTcpSocket::disconnected, this, [this] { --m_pending; });
        return;
    }
    QPointer<QTcpSocket> guarded(socket);
    if (response.holdUntilReleased) {
        m_held.append({guarded, response});
        return;
    }
    if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, this, [this, guarded, response] { answer(guarded, response); });
    else
        answer(guarded, response);
}

void HttpTestServer::answer(QPointer<QTcpSocket> socket, const Response &response)
{
    // Lowered before the checks, so a request whose client has gone stops counting too. The body
    // may still be going out long after this.
    --m_pending;
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (response.endlessHeader) {
        answerWithEndlessHeader(socket, response);
        return;
    }
    const qint64 length = response.generatedBodyBytes > 0 ? response.generatedBodyBytes : response.body.size();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\n";
    if (!response.contentType.isEmpty())
        head += "Content-Type: " + response.contentType + "\r\n";
    if (!response.contentEncoding.isEmpty())
        head += "Content-Encoding: " + response.contentEncoding + "\r\n";
    if (!response.location.isEmpty())
        head += "Location: " + response.location + "\r\n";
    // Chunks take precedence, and trickleMs has no effect on them. With neither chunks nor a
    // length, only the close tells the client where the body ends.
    const bool chunked = response.chunkBytes > 0;
    if (chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else if (response.announceLength)
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    head += "Connection: close\r\n\r\n";
    if (chunked) {
        socket->write(head);
        answerInChunks(socket, response);
        return;
    }
    if (response.trickleMs <= 0 && response.generatedBodyBytes <= 0) {
        socket->write(head + response.body);
        m_bodyBytesSent += response.body.size();
        // The queued bytes are still sent before the connection closes, so the answer is not cut
        // short.
        close(socket);
        return;
    }
    socket->write(head);
    // connect() stores a copy of the callback; the shared count keeps that copy and the one called
    // directly in step.
    auto sent = std::make_shared<qint64>(0);
    if (response.trickleMs > 0) {
        // One byte at a time, so the connection is never silent for long.
        auto *timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, this, [this, socket, timer, sent, length, response] {
            if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
                timer->stop();
                return;
            }
            const char byte = response.generatedBodyBytes > 0 ? 'x' : response.body.at(*sent);
            socket->write(&byte, 1);
            ++m_bodyBytesSent;
            if (++*sent == length) {
                timer->stop();
                close(socket);
            }
        });
        timer->start(response.trickleMs);
        return;
    }
    // A generated body, topped up as the client reads, a few chunks ahead at most.
    auto feed = [this, socket, sent, length] {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            return;
        constexpr qint64 chunk = 64 * 1024;
        // Filling pauses once 256 KiB are queued and resumes from bytesWritten. A body of 150000
        // bytes goes as 65536, 65536 and 18928.
        while (*sent < length && socket->bytesToWrite() < 4 * chunk) {
            const qint64 n = std::min(chunk, length - *sent);
            socket->write(QByteArray(int(n), 'x'));
            *sent += n;
            m_bodyBytesSent += n;
        }
        if (*sent == length)
            close(socket);
    };
    connect(socket, &QTcpSocket::bytesWritten, this, feed);
    feed();
}

void HttpTestServer::answerInChunks(QPointer<QTcpSocket> socket, const Response &response)
{
    // The body in chunks of 'x', each made when the client has taken most of the ones
    // before (a few chunks ahead at most), so an endless answer costs the test nothing.
    const qint64 length = response.generatedBodyBytes > 0 ? response.generatedBodyBytes : response.body.size();
    const qint64 chunk = response.chunkBytes;
    auto sent = std::make_shared<qint64>(0);
    auto feed = [this, socket, sent, length, chunk, body = response.body,
                 generated = response.generatedBodyBytes > 0] {
        // bytesWritten can come again after the end; a count above length says the final chunk is
        // written, so it is not sent twice.
        if (!socket || socket->state() != QAbstractSocket::ConnectedState || *sent > length)
            return;
        while (*sent < length && socket->bytesToWrite() < 4 * chunk) {
            const qint64 n = std::min(chunk, length - *sent);
            const QByteArray data = generated ? QByteArray(int(n), 'x') : body.mid(int(*sent), int(n));
            // Sizes are hexadecimal, so a chunk of 16 bytes is headed 10. A body of 10 bytes in
            // chunks of 4 goes as 4, 4 and 2.
            socket->write(QByteArray::number(n, 16) + "\r\n" + data + "\r\n");
            *sent += n;
            m_bodyBytesSent += n;
        }
        if (*sent == length) {
            // An empty body gets here on the first call and consists of this chunk alone.
            socket->write("0\r\n\r\n");
            ++*sent; // the last chunk is out
            close(socket);
        }
    };
    connect(socket, &QTcpSocket::bytesWritten, this, feed);
    feed();
}

void HttpTestServer::answerWithEndlessHeader(QPointer<QTcpSocket> socket, const Response &response)
{
    // No line end follows, so the client never sees a complete head. close() is not called on this
    // path either, so a hang-up by the client counts as its own.
    socket->write("HTTP/1.1 " + QByteArray::number(response.status) + " X\r\nX-Endless: ");
    if (response.trickleMs > 0) {
        auto *timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, this, [this, socket] {
            if (!socket || socket->state() != QAbstractSocket::ConnectedState)
                return;
            socket->write("x", 1);
            ++m_headerBytesSent;
        });
        timer->start(response.trickleMs);
        return;
    }
    auto feed = [this, socket] {
        constexpr qint64 piece = 64 * 1024;
        while (socket && socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 4 * piece) {
            socket->write(QByteArray(int(piece), 'x'));
            m_headerBytesSent += piece;
        }
    };
    connect(socket, &QTcpSocket::bytesWritten, this, feed);
    feed();
}

void HttpTestServer::close(QTcpSocket *socket)
{
    socket->setProperty("kvClosedByServer", true);
    socket->disconnectFromHost();
}

namespace {

// windowBits picks the wrapper: 15 a zlib stream, 15 + 16 gzip, -15 none at all. With zeros above
// 0 that many zero bytes are compressed and data is ignored. The result is empty when zlib cannot
// be set up.
QByteArray deflated(const QByteArray &data, int windowBits, qint64 zeros)
{
    z_stream z = {};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    const QByteArray zeroPiece(zeros > 0 ? 1024 * 1024 : 0, '\0');
    auto run = [&](const QByteArray &input, int flush) {
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.constData()));
        z.avail_in = uInt(input.size());
        // A full buffer may mean that more output is waiting, so deflate runs again until it
        // leaves room; by then the input is used up too.
        do {
            z.next_out = reinterpret_cast<Bytef *>(buffer.data());
            z.avail_out = uInt(buffer.size());
            deflate(&z, flush);
            out.append(buffer.constData(), buffer.size() - int(z.avail_out));
        } while (z.avail_out == 0);
    };
    if (zeros > 0) {
        // One piece of 1 MiB is fed over and over: 2500000 zeros go as 1048576, 1048576 and
        // 402848.
        for (qint64 left = zeros; left > 0; left -= zeroPiece.size())
            run(left >= zeroPiece.size() ? zeroPiece : zeroPiece.left(int(left)), Z_NO_FLUSH);
    } else {
        run(data, Z_NO_FLUSH);
    }
    // Needed even for empty data: it writes out what zlib still holds and ends the stream, with
    // the checksum where the format has one.
    run({}, Z_FINISH);
    deflateEnd(&z);
    return out;
}

} // namespace

QByteArray compressed(const QByteArray &data, const QByteArray &coding)
{
    if (coding == "gzip")
        return deflated(data, 15 + 16, 0);
    if (coding == "deflate")
        return deflated(data, 15, 0);
    return deflated(data, -15, 0);
}

QByteArray gzipOfZeros(qint64 bytes)
{
    // With 0 bytes this still gives a complete gzip stream, one that unpacks to nothing.
    return deflated({}, 15 + 16, bytes);
}

} // namespace kvtest
