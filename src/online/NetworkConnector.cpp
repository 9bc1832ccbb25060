/*
 * Turns a host name and port into one connected socket. The addresses come from the name itself or
 * from the resolver, are put in order once, and are then opened one after another, moved on by
 * either a timer or a failure. m_tried is the index of the next address to open and m_attempts
 * holds the sockets still connecting. m_done is set before the outcome is emitted and never
 * cleared, so late callbacks do nothing and an object serves one start() only.
 */
#include "online/NetworkConnector.h"

#include <QNetworkProxy>
#include <QSslSocket>
#include <QTcpSocket>

#include <utility>

#include "online/NetworkLookups.h"
#include "online/ThisMachineHost.h"

NetworkConnector::NetworkConnector(QString host, quint16 port, bool tls, NetworkResolver resolver,
                                   DebounceTimerFactory timers, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
    , m_port(port)
    , m_tls(tls)
    , m_resolver(std::move(resolver))
    , m_next(timers())
{
}

NetworkConnector::~NetworkConnector()
{
    m_next->stop();
    dropAttempts();
}

void NetworkConnector::cancel()
{
    // Set first, since a lookup already running is not stopped here: its answer may still reach
    // resolved(), which then returns.
    m_done = true;
    m_next->stop();
    dropAttempts();
}

NetworkResolver NetworkConnector::resolverOnThreads(std::function<QHostInfo(const QString &host)> lookup)
{
    return [lookup = std::move(lookup)](const QString &host, QObject *context,
                                        std::function<void(const QHostInfo &)> done) {
        NetworkLookups::resolve(lookup, host, context, std::move(done));
    };
}

NetworkResolver NetworkConnector::systemResolver()
{
    return resolverOnThreads(&QHostInfo::fromName);
}

void NetworkConnector::start()
{
    // An address stands for itself, and a localhost name for this machine (never asked
    // of the resolver, see ThisMachineHost).
    const QHostAddress literal = hostAddress(m_host);
    const QList<QHostAddress> known = !literal.isNull()       ? QList<QHostAddress>{literal}
                                      : isLocalhostName(m_host) ? localhostAddresses()
                                                                : QList<QHostAddress>{};
    if (!known.isEmpty()) {
        QMetaObject::invokeMethod(
            this,
            [this, known] {
                QHostInfo info;
                info.setAddresses(known);
                resolved(info);
            },
            Qt::QueuedConnection);
        return;
    }
    m_resolver(m_host, this, [this](const QHostInfo &info) { resolved(info); });
}

QList<QHostAddress> NetworkConnector::attemptOrder(const QList<QHostAddress> &addresses)
{
    if (addresses.isEmpty())
        return {};
    const auto first = addresses.first().protocol();
    QList<QHostAddress> mine, others;
    for (const QHostAddress &a : addresses)
        (a.protocol() == first ? mine : others).append(a);
    QList<QHostAddress> order;
    // Each family keeps its own order, and the longer one fills the tail: IPv6 A, B, C with IPv4 x
    // gives A, x, B, C.
    for (qsizetype i = 0; i < mine.size() || i < others.size(); ++i) {
        if (i < mine.size())
            order.append(mine[i]);
        if (i < others.size())
            order.append(others[i]);
    }
    return order;
}

void NetworkConnector::resolved(const QHostInfo &info)
{
    if (m_done)
        return;
    m_addresses = attemptOrder(info.addresses());
    // A lookup can succeed and still bring no address; it has no error text then, so one is made
    // here.
    if (info.error() != QHostInfo::NoError || m_addresses.isEmpty()) {
        m_done = true;
        const QString detail = info.error() != QHostInfo::NoError
                                   ? info.errorString()
                                   : QStringLiteral("no address for %1").arg(m_host);
        emit failed(QAbstractSocket::HostNotFoundError, detail);
        return;
    }
    attemptNext();
}

void NetworkConnector::attemptNext()
{
    if (m_done || m_tried >= m_addresses.size())
        return;
    const QHostAddress address = m_addresses[m_tried++];
    // The type is settled before connecting because NetworkReply casts the socket it receives to
    // QSslSocket for https.
    QTcpSocket *socket = m_tls ? new QSslSocket(this) : new QTcpSocket(this);
    // The route was chosen before (NetworkProxyRoute): this socket goes where it is sent.
    socket->setProxy(QNetworkProxy::NoProxy);
    m_attempts.append(socket);
    connect(socket, &QTcpSocket::connected, this, [this, socket] { won(socket); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { attemptFailed(socket); });
    // The next address goes on if this one has not connected meanwhile.
    if (m_tried < m_addresses.size())
        m_next->start(AttemptDelay, [this] { attemptNext(); });
    // Comes after the wait is armed: should the attempt fail within this call, attemptFailed() can
    // stop that wait and go on.
    socket->connectToHost(address, m_port);
}

void NetworkConnector::attemptFailed(QTcpSocket *socket)
{
    if (m_done || !m_attempts.contains(socket))
        return;
    m_lastError = socket->error();
    m_lastDetail = socket->errorString();
    m_attempts.removeOne(socket);
    socket->disconnect(this);
    socket->deleteLater();
    // Say the second address starts at 250 ms and fails at 300: the third starts at 300, not 500,
    // while the first goes on trying.
    if (m_tried < m_addresses.size()) {
        // A failed address hands over to the next at once.
        m_next->stop();
        attemptNext();
        return;
    }
    // Attempts begun earlier may still connect, so only the last one to fail reports, with its own
    // error.
    if (m_attempts.isEmpty()) {
        m_done = true;
        emit failed(m_lastError, m_lastDetail);
    }
}

void NetworkConnector::won(QTcpSocket *socket)
{
    if (m_done)
        return;
    m_done = true;
    m_next->stop();
    // Taken off the list first, or dropAttempts() would abort the winner too.
    m_attempts.removeOne(socket);
    dropAttempts();
    socket->disconnect(this);
    socket->setParent(nullptr);
    emit connected(socket);
}

void NetworkConnector::dropAttempts()
{
    // Disconnected before abort(), so closing a socket cannot call back into this object.
    for (QTcpSocket *socket : std::exchange(m_attempts, {})) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}
