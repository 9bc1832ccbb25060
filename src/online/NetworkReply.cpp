#include "online/NetworkReply.h"

#include <QSslSocket>
#include <QTcpSocket>

#include <utility>

#include "online/HttpResponseParser.h"

namespace {

// What a connection holds of an answer before it is read: the socket stops taking from
// the system until its buffer is read, so a service that keeps the connection full is
// read a buffer at a time between the other events of the loop.
constexpr qint64 ConnectionBufferBytes = 64 * 1024;
// Redirects one request follows at most.
constexpr int MaxRedirects = 50;

int defaultPort(const QString &scheme)
{
    return scheme == QLatin1String("https") ? 443 : 80;
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const QString scheme = a.scheme().toLower();
    return scheme == b.scheme().toLower() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(defaultPort(scheme)) == b.port(defaultPort(scheme));
}

// The header value without line breaks, whatever a caller put in it.
QByteArray headerValue(QByteArray value)
{
    value.replace('\r', ' ').replace('\n', ' ');
    return value;
}

} // namespace

NetworkReply::NetworkReply(NetworkRequest request, QObject *parent)
    : QObject(parent)
    , m_request(std::move(request))
    , m_url(m_request.url)
{
    if (m_request.timeoutMs > 0) {
        // The clock runs from the request on and no arriving data restarts it: a service
        // that sends a byte now and then must not keep a request (and a loading window)
        // open for good.
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &QTimer::timeout, this, [this] {
            finish(NetworkError::TimedOut, QStringLiteral("no whole answer within %1 ms").arg(m_request.timeoutMs));
        });
        m_deadline.start(m_request.timeoutMs);
    }
    // From the event loop, so that even a request that cannot start ends after the
    // caller has connected to it.
    QMetaObject::invokeMethod(this, &NetworkReply::open, Qt::QueuedConnection);
}

NetworkReply::~NetworkReply()
{
    closeConnection();
}

void NetworkReply::open()
{
    if (m_finished)
        return;
    const QString scheme = m_url.scheme().toLower();
    const bool secure = scheme == QLatin1String("https");
    if ((!secure && scheme != QLatin1String("http")) || m_url.host().isEmpty()) {
        finish(NetworkError::Other, QStringLiteral("not an http or https address: %1").arg(m_url.toDisplayString()));
        return;
    }
    if (secure && !QSslSocket::supportsSsl()) {
        finish(NetworkError::SecureConnectionFailed, QStringLiteral("no TLS on this machine"));
        return;
    }
    m_parser = std::make_unique<HttpResponseParser>(m_request.maxBodyBytes);
    QTcpSocket *socket = secure ? new QSslSocket(this) : new QTcpSocket(this);
    m_socket = socket;
    socket->setReadBufferSize(ConnectionBufferBytes);
    connect(socket, &QTcpSocket::readyRead, this, &NetworkReply::readAvailable);
    connect(socket, &QTcpSocket::disconnected, this, &NetworkReply::connectionEnded);
    connect(socket, &QTcpSocket::errorOccurred, this, &NetworkReply::socketFailed);
    const quint16 port = quint16(m_url.port(defaultPort(scheme)));
    if (secure) {
        auto *tls = static_cast<QSslSocket *>(socket);
        // The certificate is checked against the system's authorities and the host name
        // (never waived): a failure ends the request with SecureConnectionFailed.
        connect(tls, &QSslSocket::encrypted, this, &NetworkReply::writeRequest);
        tls->connectToHostEncrypted(m_url.host(), port);
    } else {
        connect(socket, &QTcpSocket::connected, this, &NetworkReply::writeRequest);
        socket->connectToHost(m_url.host(), port);
    }
}

void NetworkReply::writeRequest()
{
    if (!m_socket)
        return;
    QByteArray target = m_url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/'))
        target.prepend('/');
    QByteArray host = m_url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    const QString scheme = m_url.scheme().toLower();
    if (m_url.port(defaultPort(scheme)) != defaultPort(scheme))
        host += ':' + QByteArray::number(m_url.port());
    QByteArray head = headerValue(m_request.method) + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    if (m_request.method != "GET") {
        if (!m_request.contentType.isEmpty())
            head += "Content-Type: " + headerValue(m_request.contentType) + "\r\n";
        head += "Content-Length: " + QByteArray::number(m_request.body.size()) + "\r\n";
    }
    // The user agent and codings Qt's client named, so the service sees the same
    // requests; one request per connection.
    head += "Accept-Encoding: gzip, deflate\r\nUser-Agent: Mozilla/5.0\r\nConnection: close\r\n\r\n";
    m_socket->write(head);
    if (m_request.method != "GET")
        m_socket->write(m_request.body);
}

void NetworkReply::readAvailable()
{
    // A buffer at a time; the socket holds no more than one of them.
    char buffer[16 * 1024];
    while (m_socket && !m_finished && m_socket->bytesAvailable() > 0) {
        QTcpSocket *socket = m_socket;
        const qint64 n = socket->read(buffer, sizeof buffer);
        if (n <= 0)
            return;
        take(buffer, n);
        if (m_socket != socket)
            return;   // it was closed, or a redirect opened another
    }
}

void NetworkReply::take(const char *data, qint64 size)
{
    qint64 used = 0;
    for (;;) {
        const qint64 took = m_parser->feed(data + used, size - used);
        used += took;
        bool bodyBegun = false;
        if (m_parser->state() == HttpResponseParser::State::HeadDone) {
            if (followRedirect() || m_finished)
                return;
            m_parser->beginBody();
            bodyBegun = true;
        }
        switch (m_parser->state()) {
        case HttpResponseParser::State::Done:
            finish(NetworkError::None, {});
            return;
        case HttpResponseParser::State::Failed:
            parserFailed();
            return;
        default:
            break;
        }
        // The parser takes a byte or moves on; this only guards against a loop.
        if (used >= size || (took == 0 && !bodyBegun))
            return;
    }
}

bool NetworkReply::followRedirect()
{
    const int status = m_parser->status();
    const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    if (!redirect || m_parser->location().isEmpty())
        return false;   // a redirect without a target is the answer itself
    const QUrl target = m_url.resolved(QUrl::fromEncoded(m_parser->location()));
    if (!target.isValid() || !sameOrigin(m_url, target)) {
        finish(NetworkError::BadRedirect, QStringLiteral("a redirect to another server: %1")
                                              .arg(QString::fromLatin1(m_parser->location())));
        return true;
    }
    if (++m_redirects > MaxRedirects) {
        finish(NetworkError::BadRedirect, QStringLiteral("more than %1 redirects").arg(MaxRedirects));
        return true;
    }
    // As browsers do: a 303, and a 301 or 302 after a POST, fetch the target with GET.
    if (status == 303 || ((status == 301 || status == 302) && m_request.method == "POST")) {
        m_request.method = "GET";
        m_request.body.clear();
        m_request.contentType.clear();
    }
    closeConnection();
    m_url = target;
    open();
    return true;
}

void NetworkReply::connectionEnded()
{
    if (m_finished || !m_socket)
        return;
    // What arrived with the end first.
    QTcpSocket *socket = m_socket;
    readAvailable();
    if (m_finished || m_socket != socket)
        return;
    m_parser->endOfInput();
    if (m_parser->state() == HttpResponseParser::State::Done)
        finish(NetworkError::None, {});
    else
        parserFailed();
}

void NetworkReply::socketFailed(QAbstractSocket::SocketError error)
{
    if (m_finished || !m_socket)
        return;
    NetworkError kind = NetworkError::Other;
    switch (error) {
    case QAbstractSocket::RemoteHostClosedError:
        connectionEnded();
        return;
    case QAbstractSocket::ConnectionRefusedError:
        kind = NetworkError::ConnectionRefused;
        break;
    case QAbstractSocket::HostNotFoundError:
        kind = NetworkError::HostNotFound;
        break;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        kind = NetworkError::SecureConnectionFailed;
        break;
    case QAbstractSocket::NetworkError:
        kind = NetworkError::NetworkUnreachable;
        break;
    case QAbstractSocket::SocketTimeoutError:
        kind = NetworkError::TimedOut;
        break;
    default:
        break;
    }
    finish(kind, m_socket->errorString());
}

void NetworkReply::parserFailed()
{
    switch (m_parser->failure()) {
    case HttpResponseParser::Failure::TooLarge:
        finish(NetworkError::TooLarge, m_parser->failureDetail());
        break;
    case HttpResponseParser::Failure::Truncated:
        finish(NetworkError::ConnectionClosed, m_parser->failureDetail());
        break;
    case HttpResponseParser::Failure::Invalid:
    case HttpResponseParser::Failure::None:
        finish(NetworkError::InvalidResponse, m_parser->failureDetail());
        break;
    }
}

void NetworkReply::finish(NetworkError error, const QString &detail)
{
    if (m_finished)
        return;
    m_finished = true;
    m_deadline.stop();
    // The connection goes at once, wherever the answer stood.
    closeConnection();
    NetworkOutcome outcome;
    outcome.error = error;
    outcome.detail = detail;
    if (m_parser)
        outcome.status = m_parser->status();
    if (error == NetworkError::None && m_parser)
        outcome.body = m_parser->takeBody();
    m_parser.reset();
    emit finished(outcome);
    deleteLater();
}

void NetworkReply::closeConnection()
{
    if (!m_socket)
        return;
    QTcpSocket *socket = std::exchange(m_socket, nullptr);
    socket->disconnect(this);
    socket->abort();
    // Not inside its own signal.
    socket->deleteLater();
}
