#pragma once
// A small HTTP proxy on 127.0.0.1 for the tests of the online clients. It records the
// head of every request it is sent (request line and header lines) and either passes
// the request on, as a forwarding proxy does (an absolute-form request goes to its
// server in origin form; CONNECT opens a tunnel), or answers each one with 407, as a
// proxy that wants credentials does. CONNECT may be answered otherwise (connectAnswer).
// It passes requests only to addresses of this machine, as a proxy on this machine would
// reach them (a loopback address, or 0.0.0.0 and :: for loopback); a host name stands for
// 127.0.0.1, the test's own service.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpServer>

#include <memory>

class QTcpSocket;

namespace kvtest {

class HttpTestProxy : public QObject
{
    Q_OBJECT
public:
    struct Seen
    {
        QByteArray requestLine;    // "GET http://127.0.0.1:5000/x HTTP/1.1", "CONNECT 127.0.0.1:443 HTTP/1.1"
        QByteArray authorization;  // the Proxy-Authorization value, if any
    };

    explicit HttpTestProxy(QObject *parent = nullptr);
    ~HttpTestProxy() override;

    quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:<port>", as the proxy variables hold it.
    QByteArray address() const;

    // Answer every request with 407 and a Basic challenge.
    bool askForCredentials = false;

    // How CONNECT is answered (when credentials are not asked for).
    enum class ConnectAnswer {
        OpenTunnel,
        // "HTTP/1.1 200 Connection established" and one header line that never ends,
        // written as the client takes it (a few 64 KiB pieces ahead).
        EndlessHeaderLine,
        // The same status line, then short header lines without end, written alike.
        EndlessHeaderLines,
        // The status line and the first byte of a header line at once, then one more
        // byte every 20 ms.
        TricklingHeader,
        // "HTTP/1.1 502 Bad Gateway", as a proxy that cannot reach the service.
        Refuse,
        // A whole 200 answer and bytes after it before the client has said a word.
        MoreThanItsAnswer,
        // A whole 200 answer, then the connection closed at once.
        ClosedAfterItsAnswer,
        // A whole 200 answer whose header lines take 1 MiB, then the connection closed.
        LongAnswerThenClosed,
        // "HTTP/1.1 200 Connection established" and a header line whose name has a blank,
        // control bytes and a few hundred bytes more.
        UnreadableHeaderName,
        // A whole 200 answer, then the connection closed when the client's first bytes
        // through the tunnel (the start of its TLS handshake) arrive.
        ClosedInTheHandshake,
    };
    ConnectAnswer connectAnswer = ConnectAnswer::OpenTunnel;
    // Bytes of CONNECT answers other than OpenTunnel handed to the sockets so far.
    qint64 answerBytesSent() const { return m_answerBytesSent; }
    // Connections to the proxy that the client closed while the proxy still had them.
    int closedByClient() const { return m_closedByClient; }
    // The heads of the requests in the order they arrived.
    QList<Seen> seen;

private:
    void read(QTcpSocket *client);
    void relay(QTcpSocket *client, const QHostAddress &host, quint16 port, const QByteArray &first);
    // Answers CONNECT as connectAnswer says, unless it opens the tunnel (false).
    bool answerConnectOtherwise(QTcpSocket *client);

    QTcpServer m_server;
    qint64 m_answerBytesSent = 0;
    int m_closedByClient = 0;
};

} // namespace kvtest
