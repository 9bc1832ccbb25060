#pragma once
// A small HTTP/1.1 service on 127.0.0.1 for the tests of the online clients. It records
// every request and answers each path from its route table: a status and a body, after a
// delay, or never (the connection stays open and silent). Paths without a route get the
// next status of the `statuses` queue (200 when empty) and an empty body. Everything runs
// on the test's own event loop; nothing here sleeps.
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <memory>

class QSslCertificate;
class QSslKey;
class QTcpSocket;

namespace kvtest {

class HttpTestServer : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray method;
        QString path;
        QByteArray contentType;
        QByteArray body;
        QHash<QByteArray, QByteArray> headers;  // lower-case names
        QJsonObject json;                       // the body as a JSON object, if it is one
    };

    struct Response
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        int delayMs = 0;           // answer this much later (a slow service)
        bool neverAnswer = false;  // keep the connection open and say nothing
        // A body of this many bytes ('x'), made while the client takes it, so a huge
        // answer costs the test no memory; replaces `body` when above 0.
        qint64 generatedBodyBytes = 0;
        bool announceLength = true; // false: no Content-Length, the body ends with the connection
        // Above 0: the body goes out with Transfer-Encoding: chunked, in chunks of this many
        // bytes (no Content-Length, whatever announceLength says).
        qint64 chunkBytes = 0;
        int trickleMs = 0;          // above 0: write the body one byte every trickleMs
        bool holdUntilReleased = false; // answer only when the test calls releaseHeld()
        // After the status line, one header line that never ends ("X-Endless: xxx..."),
        // written as the client takes it (a few 64 KiB pieces ahead), or one byte every
        // trickleMs; no body follows.
        bool endlessHeader = false;
        QByteArray contentEncoding;  // sent as Content-Encoding when set
        QByteArray location;         // sent as Location when set
    };

    using Handler = std::function<Response(const Request &)>;

    explicit HttpTestServer(QObject *parent = nullptr);
    // The same service on another loopback address (::1, say); not listening when the
    // machine has no such address.
    explicit HttpTestServer(const QHostAddress &address, QObject *parent = nullptr);
    // The same service over TLS with this certificate and key (https).
    HttpTestServer(const QSslCertificate &certificate, const QSslKey &key, QObject *parent = nullptr);
    ~HttpTestServer() override;

    quint16 port() const { return m_server->serverPort(); }
    bool isListening() const { return m_server->isListening(); }
    // http://127.0.0.1:<port> (https over TLS; [::1] on that address) followed by path.
    QUrl url(const QString &path = {}) const;

    // Answers every request for the path (query ignored) through the handler.
    void route(const QString &path, Handler handler);
    // Answers the path with a fixed response.
    void serve(const QString &path, const Response &response);
    void serveJson(const QString &path, const QByteArray &json, int status = 200);

    // Requests in the order they arrived (complete ones only).
    QList<Request> requests;
    // Statuses for paths without a route, taken one per request.
    QList<int> statuses;
    // Runs after a request is read and before it is answered.
    std::function<void(const Request &)> beforeAnswer;

    // Requests that have arrived but are not answered yet.
    int pendingAnswers() const { return m_pending; }
    // The most requests that were ever awaiting an answer at the same time.
    int mostConcurrentRequests() const { return m_mostConcurrent; }
    // Answers every request held by holdUntilReleased, in the order they came.
    void releaseHeld();
    // Body bytes handed to the sockets so far, over all answers.
    qint64 bodyBytesSent() const { return m_bodyBytesSent; }
    // Bytes of endless header lines handed to the sockets so far.
    qint64 headerBytesSent() const { return m_headerBytesSent; }
    // Connections the client closed while this server still had them open.
    int closedByClient() const { return m_closedByClient; }
    // Waits (running the event loop) until count requests have arrived; false on time-out.
    bool waitForRequests(int count, int timeoutMs = 10000);

signals:
    void requestReceived();

private:
    void read(QTcpSocket *socket);
    void answer(QPointer<QTcpSocket> socket, const Response &response);
    void answerInChunks(QPointer<QTcpSocket> socket, const Response &response);
    void answerWithEndlessHeader(QPointer<QTcpSocket> socket, const Response &response);
    // The server's own end of a connection (not counted in closedByClient).
    static void close(QTcpSocket *socket);

    void listen();

    std::unique_ptr<QTcpServer> m_server;
    QHostAddress m_address{QHostAddress::LocalHost};
    bool m_tls = false;
    QHash<QString, Handler> m_routes;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    int m_pending = 0;
    int m_mostConcurrent = 0;
    qint64 m_bodyBytesSent = 0;
    qint64 m_headerBytesSent = 0;
    int m_closedByClient = 0;
    QList<QPair<QPointer<QTcpSocket>, Response>> m_held;
};

// Runs the event loop until the condition holds; false when it still does not after
// timeoutMs (a safety net for a broken build, never a measure of speed).
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 10000);

// The data compressed as a body of that Content-Encoding: "gzip", "deflate" (a zlib
// stream, as the standard has it) or "raw-deflate" (a bare deflate stream, as some
// services send for "deflate").
QByteArray compressed(const QByteArray &data, const QByteArray &coding);
// A gzip stream of this many zero bytes (a few kilobytes per megabyte), made a piece at a
// time so that a large one costs no memory.
QByteArray gzipOfZeros(qint64 bytes);

} // namespace kvtest
