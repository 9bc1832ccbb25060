/*
 * Accepts client connections on a loopback port and drives them by socket signals, so nothing
 * moves unless the event loop runs. Bytes gather in a property of the socket until a whole head is
 * there; read() then records it and picks an outcome: a 407, a prepared CONNECT answer, a 400, or
 * relay(), which couples the client with a second socket. After a 407 the connection may send
 * another request; the other outcomes end the parsing of heads on it.
 */
#include "support/HttpTestProxy.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace kvtest {

namespace {

// The proxy's own end of a client's connection (not counted in closedByClient).
void closeByProxy(QTcpSocket *client)
{
    // Must be set before the hang-up: with nothing left to write, disconnected can be emitted
    // inside the next call, and its handler reads this mark.
    client->setProperty("kvClosedByProxy", true);
    client->disconnectFromHost();
}

} // namespace

HttpTestProxy::HttpTestProxy(QObject *parent)
    : QObject(parent)
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *client = m_server.nextPendingConnection()) {
            client->setProperty("kvHead", QByteArray());
            connect(client, &QTcpSocket::readyRead, this, [this, client] { read(client); });
            connect(client, &QTcpSocket::disconnected, this, [this, client] {
                if (!client->property("kvClosedByProxy").toBool())
                    ++m_closedByClient;
            });
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        }
    });
}

HttpTestProxy::~HttpTestProxy()
{
    // The sockets belong to m_server, a member destroyed after this body. Without the cut, one
    // still open could emit disconnected then and run a handler on a half-destroyed proxy.
    const auto sockets = m_server.findChildren<QTcpSocket *>();
    for (QTcpSocket *socket : sockets)
        socket->disconnect(this);
}

QByteArray HttpTestProxy::address() const
{
    return "http://127.0.0.1:" + QByteArray::number(port());
}

void HttpTestProxy::read(QTcpSocket *client)
{
    if (client->property("kvRelaying").toBool())
        return;
    // The search covers the whole head again each time, so a blank line split between two reads is
    // still found.
    QByteArray head = client->property("kvHead").toByteArray() + client->readAll();
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        client->setProperty("kvHead", head);
        return;
    }
    // These bytes are already out of the socket (the start of a body, or early tunnel data), so
    // relay() has to be given them.
    const QByteArray rest = head.mid(end + 4);
    head.truncate(end);
    const QList<QByteArray> lines = head.split('\n');
    Seen s;
    s.requestLine = lines.value(0).trimmed();
    QList<QByteArray> kept;   // the header lines passed on (without the proxy's own)
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        // The name matches in any case, but the value is cut from the line as sent, since Base64
        // credentials depend on case.
        if (line.toLower().startsWith("proxy-authorization:"))
            s.authorization = line.mid(line.indexOf(':') + 1).trimmed();
        else
            kept.append(line);
    }
    seen.append(s);
    if (askForCredentials) {
        // The connection stays open for the next try, with credentials or without.
        client->setProperty("kvHead", QByteArray());
        client->write("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"test\"\r\n"
                      "Content-Length: 0\r\n\r\n");
        return;
    }
    client->setProperty("kvRelaying", true);
    const QList<QByteArray> parts = s.requestLine.split(' ');
    if (parts.size() != 3) {
        client->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        closeByProxy(client);
        return;
    }
    if (parts[0] == "CONNECT" && answerConnectOtherwise(client))
        return;
    if (parts[0] == "CONNECT") {
        const QUrl authority(QStringLiteral("//") + QString::fromLatin1(parts[1]));
        // Sent before the server is even tried, so a refused connection shows to the client as a
        // tunnel that closes.
        client->write("HTTP/1.1 200 Connection established\r\n\r\n");
        relay(client, QHostAddress(authority.host()), quint16(authority.port()), rest);
        return;
    }
    const QUrl target = QUrl::fromEncoded(parts[1]);
    // A target of scheme, host and /x?a=1 leaves as /x?a=1. The kept lines lost their line ends to
    // trimmed() and get them back here.
    QByteArray forwarded = parts[0] + ' '
                           + target.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment) + ' '
                           + parts[2] + "\r\n" + kept.join("\r\n") + "\r\n\r\n" + rest;
    relay(client, QHostAddress(target.host()), quint16(target.port(80)), forwarded);
}

bool HttpTestProxy::answerConnectOtherwise(QTcpSocket *client)
{
    const QByteArray established = "HTTP/1.1 200 Connection established\r\n";
    QByteArray piece;   // what an endless answer repeats
    switch (connectAnswer) {
    case ConnectAnswer::OpenTunnel:
        return false;
    case ConnectAnswer::Refuse:
        client->write("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        closeByProxy(client);
        return true;
    case ConnectAnswer::MoreThanItsAnswer:
        client->write(established + "\r\nHTTP/1.1 200 OK\r\n\r\n");
        return true;
    case ConnectAnswer::ClosedAfterItsAnswer:
        client->write(established + "\r\n");
        closeByProxy(client);
        return true;
    case ConnectAnswer::LongAnswerThenClosed:
        // A filler line is 22 bytes, so 47662 of them make 1048564 bytes, just under 1 MiB.
        piece = established + QByteArray("X-Filler: 0123456789\r\n").repeated(1024 * 1024 / 22) + "\r\n";
        client->write(piece);
        m_answerBytesSent += piece.size();
        closeByProxy(client);
        return true;
    case ConnectAnswer::UnreadableHeaderName:
        // The length of 12 is given because the text holds a zero byte, where a plain conversion
        // would stop.
        piece = established + QByteArray("X Bad\x1b[2J\x07\0\xff", 12) + QByteArray(400, 'n') + ": v\r\n\r\n";
        client->write(piece);
        m_answerBytesSent += piece.size();
        return true;
    case ConnectAnswer::ClosedInTheHandshake:
        client->write(established + "\r\n");
        connect(client, &QTcpSocket::readyRead, client, [client] {
            client->readAll();
            closeByProxy(client);
        });
        return true;
    case ConnectAnswer::TricklingHeader: {
        // The first byte of the line goes with the status line, so that a test sees the
        // trickle begun as soon as the proxy has answered; the others follow on a timer.
        client->write(established + "X-Endless: x");
        ++m_answerBytesSent;
        auto *timer = new QTimer(client);
        connect(timer, &QTimer::timeout, client, [this, client] {
            client->write("x", 1);
            ++m_answerBytesSent;
        });
        timer->start(20);
        return true;
    }
    case ConnectAnswer::EndlessHeaderLine:
        client->write(established + "X-Endless: ");
        piece = QByteArray(64 * 1024, 'x');
        break;
    case ConnectAnswer::EndlessHeaderLines:
        client->write(established);
        // These are 2978 whole lines, 65516 bytes, so that no piece breaks off inside a line.
        piece = QByteArray("X-Filler: 0123456789\r\n").repeated(64 * 1024 / 22);
        break;
    }
    // Queues pieces until about four are waiting, then stops; bytesWritten calls it again as the
    // client takes them. That bounds the memory of an answer without end, and the state check
    // stops it once the connection is gone.
    auto feed = [this, client, piece] {
        while (client->state() == QAbstractSocket::ConnectedState && client->bytesToWrite() < 4 * piece.size()) {
            client->write(piece);
            m_answerBytesSent += piece.size();
        }
    };
    connect(client, &QTcpSocket::bytesWritten, client, feed);
    feed();
    return true;
}

void HttpTestProxy::relay(QTcpSocket *client, const QHostAddress &host, quint16 port, const QByteArray &first)
{
    const bool thisMachine = host.isLoopback() || host == QHostAddress::AnyIPv4 || host == QHostAddress::AnyIPv6
                             || host == QHostAddress(QStringLiteral("::ffff:0.0.0.0"));
    if (!host.isNull() && !thisMachine) {
        client->write("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        closeByProxy(client);
        return;
    }
    // Owned by the client, so both ends go together. This socket may still emit disconnected while
    // the client is being destroyed; the QPointer is null by then.
    auto *server = new QTcpSocket(client);
    QPointer<QTcpSocket> from(client);
    connect(server, &QTcpSocket::connected, server, [server, first] { server->write(first); });
    connect(server, &QTcpSocket::readyRead, server, [server, from] {
        if (from)
            from->write(server->readAll());
    });
    connect(client, &QTcpSocket::readyRead, server, [server, from] { server->write(from->readAll()); });
    connect(server, &QTcpSocket::disconnected, server, [from] {
        if (from)
            closeByProxy(from);
    });
    // A refused connection never emits disconnected, so the error must end the client's side too.
    connect(server, &QTcpSocket::errorOccurred, server, [from] {
        if (from)
            closeByProxy(from);
    });
    // A name stands for the test's own service, on this machine.
    server->connectToHost(host.isNull() ? QHostAddress(QHostAddress::LocalHost) : host, port);
}

} // namespace kvtest
