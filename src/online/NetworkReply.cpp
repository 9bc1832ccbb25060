#include "online/NetworkReply.h"

#include <QHostAddress>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>

#include <algorithm>
#include <optional>
#include <utility>

#include "online/HttpResponseParser.h"
#include "online/ThisMachineHost.h"

namespace {

// What a connection holds of an answer before it is read: the socket stops taking from
// the system until its buffer is read, so a service that keeps the connection full is
// read a buffer at a time between the other events of the loop.
constexpr qint64 ConnectionBufferBytes = 64 * 1024;
// Redirects one request follows at most.
constexpr int MaxRedirects = 50;
// The user agent Qt's client named: the service and the proxy see the same requests.
constexpr char UserAgentHeader[] = "User-Agent: Mozilla/5.0\r\n";

int defaultPort(const QString &scheme)
{
    return scheme == QLatin1String("https") ? 443 : 80;
}

// Why a redirect from one address to the other is not followed; empty when it is.
// leftThisMachine: the request has reached a service elsewhere (see m_leftThisMachine).
QString redirectRefusal(const QUrl &from, const QUrl &to, bool leftThisMachine)
{
    const QString scheme = to.scheme().toLower();
    if (!to.isValid() || to.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return QStringLiteral("a redirect to an address that is not http or https");
    if (leftThisMachine && isThisMachineHost(to.host()))
        return QStringLiteral("a redirect from another machine to this one");
    if (scheme == QLatin1String("https"))
        return {};
    if (from.scheme().toLower() == QLatin1String("https"))
        return QStringLiteral("a redirect down from https to plain http");
    if (!isThisMachineHost(to.host()))
        return QStringLiteral("a redirect to plain http away from this machine");
    return {};
}

// The host as a Host header or a CONNECT names it: an IPv6 address in brackets, the
// port when it is not the scheme's own (always, for CONNECT).
QByteArray hostHeader(const QUrl &url, bool withPort)
{
    const int port = defaultPort(url.scheme().toLower());
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (withPort || url.port(port) != port)
        host += ':' + QByteArray::number(url.port(port));
    return host;
}

// The header value without line breaks, whatever a caller put in it.
QByteArray headerValue(QByteArray value)
{
    value.replace('\r', ' ').replace('\n', ' ');
    return value;
}

// What a failure to open or keep a connection (straight, through a proxy, or to the
// proxy itself) ends the request with.
NetworkError connectionError(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return NetworkError::ProxyAuthenticationRequired;
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionRefusedError:
        return NetworkError::ConnectionRefused;
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::ProxyNotFoundError:
        return NetworkError::HostNotFound;
    case QAbstractSocket::ProxyConnectionClosedError:
        return NetworkError::ConnectionClosed;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return NetworkError::SecureConnectionFailed;
    case QAbstractSocket::NetworkError:
        return NetworkError::NetworkUnreachable;
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
        return NetworkError::TimedOut;
    default:
        return NetworkError::Other;
    }
}

bool isProxyError(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ProxyAuthenticationRequiredError:
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyNotFoundError:
    case QAbstractSocket::ProxyProtocolError:
        return true;
    default:
        return false;
    }
}

} // namespace

NetworkReply::NetworkReply(NetworkRequest request, const NetworkReplySettings &settings, QObject *parent)
    : QObject(parent)
    , m_request(std::move(request))
    , m_url(m_request.url)
    , m_settings(settings)
    , m_deadline(settings.deadlineTimers())
{
    if (m_request.timeoutMs <= 0)
        m_request.timeoutMs = NetworkRequest::DefaultTimeoutMs;
    // The clock runs from the request on and no arriving data restarts it: a service
    // that sends a byte now and then must not keep a request (and a loading window)
    // open for good.
    m_deadline->start(std::chrono::milliseconds(m_request.timeoutMs), [this] {
        const QString within = QStringLiteral("within %1 ms").arg(m_request.timeoutMs);
        finish(NetworkError::TimedOut,
               m_proxyLookup ? QStringLiteral("no answer from the desktop's proxy settings ") + within
               : m_tunnel    ? QStringLiteral("no whole answer to CONNECT from the proxy %1 ").arg(m_route.where()) + within
                             : QStringLiteral("no whole answer ") + within);
    });
    // From the event loop, so that even a request that cannot start ends after the
    // caller has connected to it.
    QMetaObject::invokeMethod(this, &NetworkReply::open, Qt::QueuedConnection);
}

NetworkReply::~NetworkReply()
{
    m_deadline->stop();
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
    if (const std::optional<NetworkProxyRoute> route = NetworkProxyRoute::fromVariables(m_url)) {
        connectThrough(*route);
        return;
    }
    // The desktop's settings decide, which may take long (a PAC script fetched and run):
    // asked on the lookups' thread, the answer comes back here; the deadline runs on.
    m_proxyLookup = NetworkLookups::askProxy(m_settings.proxyLookup, m_url, this, [this](const QList<QNetworkProxy> &proxies) {
        m_proxyLookup.reset();
        if (!m_finished)
            connectThrough(NetworkProxyRoute::fromDesktop(proxies));
    });
}

void NetworkReply::connectThrough(const NetworkProxyRoute &route)
{
    m_route = route;
    if (!m_route.unusable.isEmpty()) {
        finish(NetworkError::Other, m_route.unusable);
        return;
    }
    const QString scheme = m_url.scheme().toLower();
    const bool secure = scheme == QLatin1String("https");
    m_parser = std::make_unique<HttpResponseParser>(m_request.maxBodyBytes);
    const quint16 port = quint16(m_url.port(defaultPort(scheme)));
    const QNetworkProxy &proxy = m_route.proxy;
    if (proxy.type() == QNetworkProxy::Socks5Proxy) {
        m_leftThisMachine = true;
        // Qt's socket speaks SOCKS 5 itself (with its credentials when the proxy asks for
        // them): a handshake of a few short messages of fixed form, not an HTTP head; the
        // service's answer is read and bounded here as any other.
        QTcpSocket *socket = secure ? new QSslSocket(this) : new QTcpSocket(this);
        socket->setProxy(proxy);
        adopt(socket);
        if (secure) {
            auto *tls = static_cast<QSslSocket *>(socket);
            connect(tls, &QSslSocket::encrypted, this, &NetworkReply::writeRequest);
            tls->connectToHostEncrypted(m_url.host(), port);
        } else {
            connect(socket, &QTcpSocket::connected, this, &NetworkReply::writeRequest);
            socket->connectToHost(m_url.host(), port);
        }
        return;
    }
    // Straight to the service, or to the http proxy: plain http goes to it in absolute
    // form, https through the tunnel it opens on CONNECT (openTunnel). The proxy's name
    // is raced as any other.
    const bool viaProxy = proxy.type() == QNetworkProxy::HttpProxy;
    NetworkResolver resolver = m_settings.resolver;
    if (m_leftThisMachine && !viaProxy) {
        // A name a redirect from elsewhere led to (its addresses and localhost names were
        // refused before): a service elsewhere must not reach the user's own through the
        // program, so a name whose addresses include one of this machine's ends the
        // request before any connection is opened.
        resolver = [this, resolver](const QString &host, QObject *context, std::function<void(const QHostInfo &)> done) {
            resolver(host, context, [this, host, done = std::move(done)](const QHostInfo &info) {
                const QList<QHostAddress> addresses = info.addresses();
                if (std::any_of(addresses.begin(), addresses.end(), isThisMachineAddress)) {
                    finish(NetworkError::BadRedirect,
                           QStringLiteral("a redirect from another machine to %1, which is this one")
                               .arg(HttpResponseParser::excerpt(QUrl::toAce(host))));
                    return;
                }
                done(info);
            });
        };
    }
    m_connector = new NetworkConnector(viaProxy ? proxy.hostName() : m_url.host(), viaProxy ? proxy.port() : port,
                                       secure, resolver, m_settings.attemptTimers, this);
    connect(m_connector, &NetworkConnector::connected, this, &NetworkReply::connected);
    connect(m_connector, &NetworkConnector::failed, this,
            [this, viaProxy](QAbstractSocket::SocketError error, const QString &detail) {
                finish(connectionError(error),
                       viaProxy ? QStringLiteral("the proxy %1: %2").arg(m_route.where(), detail) : detail);
            });
    m_connector->start();
}

void NetworkReply::adopt(QTcpSocket *socket)
{
    m_socket = socket;
    socket->setParent(this);
    socket->setReadBufferSize(ConnectionBufferBytes);
    connect(socket, &QTcpSocket::readyRead, this, &NetworkReply::readAvailable);
    connect(socket, &QTcpSocket::disconnected, this, &NetworkReply::connectionEnded);
    connect(socket, &QTcpSocket::errorOccurred, this, &NetworkReply::socketFailed);
}

void NetworkReply::connected(QTcpSocket *socket)
{
    if (m_connector) {
        m_connector->disconnect(this);
        std::exchange(m_connector, nullptr)->deleteLater();
    }
    adopt(socket);
    // Through a proxy the service is elsewhere (this machine goes direct); straight to
    // it, the address connected to tells.
    m_leftThisMachine = m_leftThisMachine || !m_route.direct() || !isThisMachineAddress(socket->peerAddress());
    if (m_url.scheme().toLower() != QLatin1String("https"))
        writeRequest();
    else if (m_route.proxy.type() == QNetworkProxy::HttpProxy)
        openTunnel();
    else
        startEncryption();
}

void NetworkReply::startEncryption()
{
    auto *tls = static_cast<QSslSocket *>(m_socket);
    // The certificate is checked against the system's authorities and the service's
    // host name (never waived), which goes out as the server name too, through a proxy's
    // tunnel as well: a failure ends the request with SecureConnectionFailed.
    connect(tls, &QSslSocket::encrypted, this, &NetworkReply::writeRequest);
    tls->setPeerVerifyName(m_url.host());
    tls->startClientEncryption();
}

void NetworkReply::openTunnel()
{
    // The proxy's answer is read as the service's would be, before the same deadline,
    // its head under a bound of its own.
    m_tunnel = std::make_unique<HttpResponseParser>(ProxyAnswerHeadBytes);
    const QByteArray authority = hostHeader(m_url, true);
    m_socket->write("CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n" + proxyAuthorization()
                    + UserAgentHeader + "\r\n");
}

void NetworkReply::readTunnelAnswer()
{
    char buffer[16 * 1024];
    while (m_socket && !m_finished && m_socket->bytesAvailable() > 0) {
        const qint64 n = m_socket->read(buffer, sizeof buffer);
        if (n <= 0)
            return;
        const qint64 took = m_tunnel->feed(buffer, n);
        if (m_tunnel->state() == HttpResponseParser::State::Failed) {
            tunnelFailed();
            return;
        }
        if (m_tunnel->state() == HttpResponseParser::State::HeadDone) {
            tunnelAnswered(took < n || m_socket->bytesAvailable() > 0);
            return;
        }
    }
}

void NetworkReply::tunnelAnswered(bool moreCame)
{
    const int status = std::exchange(m_tunnel, nullptr)->status();
    // The proxy's 407 is no answer of the service's: the outcome carries no status.
    if (status == 407) {
        finish(NetworkError::ProxyAuthenticationRequired,
               QStringLiteral("the proxy %1 asks for credentials it was not given or did not take").arg(m_route.where()));
        return;
    }
    if (status < 200 || status > 299) {
        finish(NetworkError::ConnectionRefused,
               QStringLiteral("the proxy %1 refused a tunnel to %2 (status %3)")
                   .arg(m_route.where(), HttpResponseParser::excerpt(hostHeader(m_url, true)))
                   .arg(status));
        return;
    }
    if (moreCame) {
        // The service speaks only once it has the first bytes of TLS: whatever comes
        // before is not the service's.
        finish(NetworkError::InvalidResponse,
               QStringLiteral("the proxy %1 sent more than its answer to CONNECT").arg(m_route.where()));
        return;
    }
    // The answer may be read only once the connection has ended (with its end): TLS
    // cannot begin on it.
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        tunnelClosed();
        return;
    }
    startEncryption();
}

bool NetworkReply::tunnelNotYetSecure() const
{
    return m_socket && !m_tunnel && m_route.proxy.type() == QNetworkProxy::HttpProxy
           && m_url.scheme().toLower() == QLatin1String("https")
           && !static_cast<const QSslSocket *>(m_socket)->isEncrypted();
}

void NetworkReply::tunnelClosed()
{
    // Not a byte of the service's has come: nothing of its answer was cut short.
    finish(NetworkError::ConnectionClosed,
           QStringLiteral("the proxy %1 closed the tunnel to %2 before the secure connection was made")
               .arg(m_route.where(), HttpResponseParser::excerpt(hostHeader(m_url, true))));
}

QByteArray NetworkReply::proxyAuthorization() const
{
    const QNetworkProxy &proxy = m_route.proxy;
    if (proxy.user().isEmpty())
        return {};
    return "Proxy-Authorization: Basic " + (proxy.user() + QLatin1Char(':') + proxy.password()).toUtf8().toBase64()
           + "\r\n";
}

void NetworkReply::writeRequest()
{
    if (!m_socket)
        return;
    const QString scheme = m_url.scheme().toLower();
    const QByteArray host = hostHeader(m_url, false);
    QByteArray target = m_url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/'))
        target.prepend('/');
    // Plain http through an http proxy names the whole address (absolute form).
    const bool viaProxy = sentToProxy();
    if (viaProxy)
        target = scheme.toLatin1() + "://" + host + target;
    QByteArray head = headerValue(m_request.method) + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    if (viaProxy)
        head += proxyAuthorization();
    if (m_request.method != "GET") {
        if (!m_request.contentType.isEmpty())
            head += "Content-Type: " + headerValue(m_request.contentType) + "\r\n";
        head += "Content-Length: " + QByteArray::number(m_request.body.size()) + "\r\n";
    }
    // The user agent and codings Qt's client named, so the service sees the same
    // requests; one request per connection.
    head += QByteArray("Accept-Encoding: gzip, deflate\r\n") + UserAgentHeader + "Connection: close\r\n\r\n";
    m_socket->write(head);
    if (m_request.method != "GET")
        m_socket->write(m_request.body);
}

bool NetworkReply::sentToProxy() const
{
    return m_route.proxy.type() == QNetworkProxy::HttpProxy && m_url.scheme().toLower() == QLatin1String("http");
}

void NetworkReply::readAvailable()
{
    if (m_tunnel) {
        readTunnelAnswer();
        return;
    }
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
            // The service's own 407 (straight, or inside a tunnel that is up) is an answer
            // like any other; the proxy's refusal of a CONNECT comes from the socket.
            if (m_parser->status() == 407 && sentToProxy()) {
                // The proxy's answer: the outcome carries no status of the service's.
                m_parser.reset();
                finish(NetworkError::ProxyAuthenticationRequired,
                       QStringLiteral("the proxy %1 asks for credentials it was not given or did not take")
                           .arg(m_route.where()));
                return;
            }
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
            parserFailed(*m_parser);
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
    const QString refusal = redirectRefusal(m_url, target, m_leftThisMachine);
    if (!refusal.isEmpty()) {
        finish(NetworkError::BadRedirect,
               QStringLiteral("%1: %2").arg(refusal, HttpResponseParser::excerpt(m_parser->location())));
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
    if (m_tunnel) {
        m_tunnel->endOfInput();
        tunnelFailed();
        return;
    }
    if (tunnelNotYetSecure()) {
        // The proxy said the tunnel was open and then closed it, at once or during the
        // TLS handshake with the service.
        tunnelClosed();
        return;
    }
    m_parser->endOfInput();
    if (m_parser->state() == HttpResponseParser::State::Done)
        finish(NetworkError::None, {});
    else
        parserFailed(*m_parser);
}

void NetworkReply::socketFailed(QAbstractSocket::SocketError error)
{
    if (m_finished || !m_socket)
        return;
    if (error == QAbstractSocket::RemoteHostClosedError) {
        connectionEnded();
        return;
    }
    finish(connectionError(error), isProxyError(error) || m_tunnel
                                       ? QStringLiteral("the proxy %1: %2").arg(m_route.where(), m_socket->errorString())
                                       : m_socket->errorString());
}

void NetworkReply::tunnelFailed()
{
    // Over its own bound (far below the request's), the proxy's answer is no answer
    // this client reads, as one it cannot read is.
    finish(m_tunnel->failure() == HttpResponseParser::Failure::Truncated ? NetworkError::ConnectionClosed
                                                                          : NetworkError::InvalidResponse,
           QStringLiteral("the proxy %1's answer to CONNECT: %2").arg(m_route.where(), m_tunnel->failureDetail()));
}

void NetworkReply::parserFailed(const HttpResponseParser &parser)
{
    const QString detail = parser.failureDetail();
    switch (parser.failure()) {
    case HttpResponseParser::Failure::TooLarge:
        finish(NetworkError::TooLarge, detail);
        break;
    case HttpResponseParser::Failure::Truncated:
        finish(NetworkError::ConnectionClosed, detail);
        break;
    case HttpResponseParser::Failure::Invalid:
    case HttpResponseParser::Failure::None:
        finish(NetworkError::InvalidResponse, detail);
        break;
    }
}

void NetworkReply::finish(NetworkError error, const QString &detail)
{
    if (m_finished)
        return;
    m_finished = true;
    m_deadline->stop();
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
    m_tunnel.reset();
    // Told from the event loop, once nothing up the stack still uses the reply: a
    // receiver may delete it in its slot.
    QMetaObject::invokeMethod(
        this,
        [this, outcome] {
            const QPointer<NetworkReply> self(this);
            emit finished(outcome);
            if (self)
                deleteLater();
        },
        Qt::QueuedConnection);
}

void NetworkReply::closeConnection()
{
    m_tunnel.reset();
    if (m_proxyLookup) {
        // Its thread is left to itself; the answer, should it come, is dropped.
        m_proxyLookup->cancel();
        m_proxyLookup.reset();
    }
    if (m_connector) {
        // Its attempts, and its name lookup, go with it (later: this may run inside its
        // own signal).
        m_connector->disconnect(this);
        m_connector->cancel();
        std::exchange(m_connector, nullptr)->deleteLater();
    }
    if (!m_socket)
        return;
    QTcpSocket *socket = std::exchange(m_socket, nullptr);
    socket->disconnect(this);
    socket->abort();
    // Not inside its own signal.
    socket->deleteLater();
}
