#pragma once
// What the tests of the network client and of its callers share: the test certificates,
// names answered without the system's resolver, and the proxy variables of the test's
// environment.
#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "online/NetworkClient.h"
#include "online/NetworkConnector.h"
#include "support/HttpTestServer.h"

namespace nettest {

// A file of tests/online/fixtures/tls: loopback-cert.pem is for 127.0.0.1,
// elsewhere-cert.pem for elsewhere.test (each with its -key.pem).
inline QByteArray tlsFixture(const char *name)
{
    QFile file(QStringLiteral(KV_TESTS_SOURCE_DIR "/online/fixtures/tls/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Trusts the certificate, as if an authority of the system, while it lives.
class TrustedForTheTest
{
public:
    explicit TrustedForTheTest(const QSslCertificate &certificate)
        : m_saved(QSslConfiguration::defaultConfiguration())
    {
        QSslConfiguration trusting = m_saved;
        trusting.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~TrustedForTheTest() { QSslConfiguration::setDefaultConfiguration(m_saved); }
    TrustedForTheTest(const TrustedForTheTest &) = delete;
    TrustedForTheTest &operator=(const TrustedForTheTest &) = delete;

private:
    QSslConfiguration m_saved;
};

// A resolver that answers every name with these addresses, from the event loop (never
// asking the system); each name asked goes to `asked` when given.
inline NetworkResolver resolvingTo(const QList<QHostAddress> &addresses, QStringList *asked = nullptr)
{
    return [addresses, asked](const QString &host, QObject *context, std::function<void(const QHostInfo &)> done) {
        if (asked)
            asked->append(host);
        QHostInfo info;
        info.setAddresses(addresses);
        if (addresses.isEmpty())
            info.setError(QHostInfo::HostNotFound);
        QMetaObject::invokeMethod(context, [info, done] { done(info); }, Qt::QueuedConnection);
    };
}

// Every name is this machine (127.0.0.1).
inline NetworkResolver loopbackNames()
{
    return resolvingTo({QHostAddress(QHostAddress::LocalHost)});
}

// The proxy variables of the test's environment (and REQUEST_METHOD, which a CGI program
// has), all unset while it lives but for those it is told; the old values come back after.
class ProxyVariables
{
public:
    ProxyVariables()
    {
        for (const char *name : Names) {
            m_saved.emplace_back(name, qgetenv(name));
            qunsetenv(name);
        }
    }
    ~ProxyVariables()
    {
        for (const auto &[name, value] : m_saved) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    ProxyVariables(const ProxyVariables &) = delete;
    ProxyVariables &operator=(const ProxyVariables &) = delete;
    void set(const std::vector<std::pair<const char *, QByteArray>> &values)
    {
        for (const char *name : Names)
            qunsetenv(name);
        for (const auto &[name, value] : values)
            qputenv(name, value);
    }

private:
    static constexpr const char *Names[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                                            "ALL_PROXY",  "no_proxy",   "NO_PROXY",    "REQUEST_METHOD"};
    std::vector<std::pair<const char *, QByteArray>> m_saved;
};

// A request on its way and, once it has ended, its outcome.
struct Sent
{
    QPointer<NetworkReply> reply;
    std::shared_ptr<std::optional<NetworkOutcome>> outcome = std::make_shared<std::optional<NetworkOutcome>>();

    Sent(NetworkClient &network, const NetworkRequest &request)
        : reply(network.send(request))
    {
        QObject::connect(reply, &NetworkReply::finished, [out = outcome](const NetworkOutcome &o) { *out = o; });
    }
    bool ended() const { return outcome->has_value(); }
    bool wait(int timeoutMs) const { return kvtest::waitUntil([this] { return ended(); }, timeoutMs); }
    NetworkOutcome value() const
    {
        NetworkOutcome none;
        none.error = NetworkError::Other;
        none.detail = QStringLiteral("no outcome");
        return outcome->value_or(none);
    }
};

// A listener on 127.0.0.1 that takes connections and never answers, to tell whether a
// client opened one: a connection of its own (a probe) comes after every one opened
// before it, so once the probe has come, all of those have.
class ConnectionCounter
{
public:
    ConnectionCounter() { m_server.listen(QHostAddress(QHostAddress::LocalHost), 0); }
    quint16 port() const { return m_server.serverPort(); }
    // Connections opened to it since it was last asked (the probe's aside); -1 when the
    // probe never came.
    int openedSinceAsked()
    {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress(QHostAddress::LocalHost), port());
        QList<quint16> peers;
        const bool came = kvtest::waitUntil([&] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                peers.append(socket->peerPort());
                delete socket;
            }
            return probe.state() == QAbstractSocket::ConnectedState && peers.contains(probe.localPort());
        });
        return came ? int(peers.size()) - 1 : -1;
    }

private:
    QTcpServer m_server;
};

// A listener on [::1]:port whose queue is full and never read: Linux drops every further
// connection attempt's SYN, as a route that goes nowhere does. Only this machine is ever
// contacted.
class BlackHoleOnIpv6
{
public:
    explicit BlackHoleOnIpv6(quint16 port)
    {
        m_listener = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        address.sin6_port = htons(port);
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_listener, 0) != 0)
            return;
        // One connection fills a queue of 0; a second one is kept for good measure.
        for (int i = 0; i < 2; ++i) {
            const int filler = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr *>(&address), sizeof address);
            m_fillers.push_back(filler);
        }
        // The first is in the queue once it is connected.
        pollfd first{m_fillers[0], POLLOUT, 0};
        m_ready = ::poll(&first, 1, 10000) == 1;
    }
    ~BlackHoleOnIpv6()
    {
        for (const int fd : m_fillers)
            ::close(fd);
        if (m_listener >= 0)
            ::close(m_listener);
    }
    bool ready() const { return m_ready; }

private:
    int m_listener = -1;
    std::vector<int> m_fillers;
    bool m_ready = false;
};

} // namespace nettest
