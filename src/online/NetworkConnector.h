#pragma once
#include <QAbstractSocket>
#include <QHostAddress>
#include <QHostInfo>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

#include "model/DebounceTimer.h"

class QTcpSocket;

// How NetworkClient finds the addresses of a name: calls done once with them (or with
// the error), on the thread of context, unless context goes first.
using NetworkResolver =
    std::function<void(const QString &host, QObject *context, std::function<void(const QHostInfo &)> done)>;

// One TCP connection to a host and port, opened as curl and browsers open one (Happy
// Eyeballs, RFC 8305): the name's addresses are tried in turn, the families taking turns
// (IPv6 first when the resolver puts it first), each next address after
// AttemptDelay or as soon as the one before fails, the attempts running side by side.
// The first to connect wins and the others are closed. So an address that drops
// packets (an IPv6 route that goes nowhere, often met on home and hotel networks) costs
// a quarter second, not the system's connect time-out. An address stands for itself and
// a localhost name for ::1 and 127.0.0.1 (ThisMachineHost); other names go to the resolver.
// No deadline of its own: the request that owns it ends it by deleting it.
class NetworkConnector : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds AttemptDelay{250};

    // tls: the sockets are QSslSockets (still plain when handed over).
    NetworkConnector(QString host, quint16 port, bool tls, NetworkResolver resolver, DebounceTimerFactory timers,
                     QObject *parent);
    ~NetworkConnector() override;

    // From the event loop on: exactly one of connected and failed follows.
    void start();

    // Stops the lookup's answer, the waits and the attempts still open; nothing is
    // emitted after.
    void cancel();

    // The addresses in the order they are tried: the families by turns, the first
    // family the resolver's first.
    static QList<QHostAddress> attemptOrder(const QList<QHostAddress> &addresses);

    // A resolver that runs a blocking lookup on the name lookups' threads
    // (NetworkLookups), which nothing waits for, the program's end included.
    static NetworkResolver resolverOnThreads(std::function<QHostInfo(const QString &host)> lookup);
    // The default resolver: the system's (QHostInfo::fromName) on those threads.
    static NetworkResolver systemResolver();

signals:
    // The connected socket, which the receiver takes (it has no parent).
    void connected(QTcpSocket *socket);
    void failed(QAbstractSocket::SocketError error, const QString &detail);

private:
    void resolved(const QHostInfo &info);
    void attemptNext();
    void attemptFailed(QTcpSocket *socket);
    void won(QTcpSocket *socket);
    void dropAttempts();

    QString m_host;
    quint16 m_port;
    bool m_tls;
    NetworkResolver m_resolver;
    std::unique_ptr<DebounceTimer> m_next;
    QList<QHostAddress> m_addresses;
    qsizetype m_tried = 0;
    QList<QTcpSocket *> m_attempts;
    QAbstractSocket::SocketError m_lastError = QAbstractSocket::UnknownSocketError;
    QString m_lastDetail;
    bool m_done = false;
};
