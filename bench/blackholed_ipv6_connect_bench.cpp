// Time to an answer from a service whose name has an IPv6 address that drops packets
// (a route that goes nowhere, often met on home and hotel networks) and an IPv4 address
// that answers. Both are this machine: the IPv6 one is a listener on [::1]:port whose
// queue is full and never read, so Linux drops every further SYN; the answer comes from
// 127.0.0.1:port. The name resolves to ::1 and 127.0.0.1 in that order, as a dual-stack
// resolver gives them. No other address is ever contacted.
//
// Prints, per run: the program's client (a usage report's kind of request, 8 s deadline)
// and how long it took; then once, the way the client connected before, one address
// after the other (the next only when one fails), under the same deadline.
//
//   blackholed_ipv6_connect_bench [runs=5] [sequential|no-sequential]
//
// Prints figures; it is not a test.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostInfo>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "online/NetworkClient.h"

namespace {

constexpr int DeadlineMs = 8000;

// The [::1] listener that takes no more connections; -1 when this machine has no IPv6.
int blackHole(quint16 port, std::vector<int> &fillers)
{
    const int listener = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    address.sin6_port = htons(port);
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(listener, 0) != 0)
        return -1;
    for (int i = 0; i < 2; ++i) {
        const int filler = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ::connect(filler, reinterpret_cast<sockaddr *>(&address), sizeof address);
        fillers.push_back(filler);
    }
    pollfd first{fillers[0], POLLOUT, 0};
    ::poll(&first, 1, 5000);
    return listener;
}

// Waits on the event loop until done() or the deadline; the milliseconds it took.
qint64 runUntil(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return clock.elapsed();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const bool sequential = !(argc > 2 && QByteArray(argv[2]) == "no-sequential");

    QTcpServer service;
    service.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&service, &QTcpServer::newConnection, [&service] {
        while (QTcpSocket *socket = service.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    std::vector<int> fillers;
    const int hole = blackHole(service.serverPort(), fillers);
    if (hole < 0) {
        std::printf("no IPv6 loopback on this machine: nothing to measure\n");
        return 1;
    }
    const QList<QHostAddress> addresses = {QHostAddress(QHostAddress::LocalHostIPv6),
                                           QHostAddress(QHostAddress::LocalHost)};
    QUrl url(QStringLiteral("http://service.kestavon.test/usage"));
    url.setPort(service.serverPort());

    NetworkClient network;
    network.setResolver([addresses](const QString &, QObject *context, std::function<void(const QHostInfo &)> done) {
        QHostInfo info;
        info.setAddresses(addresses);
        QMetaObject::invokeMethod(context, [info, done] { done(info); }, Qt::QueuedConnection);
    });
    std::printf("name: ::1 (drops packets), 127.0.0.1 (answers); deadline %d ms\n", DeadlineMs);
    std::vector<qint64> times;
    for (int run = 0; run < runs; ++run) {
        std::optional<NetworkOutcome> outcome;
        QElapsedTimer clock;
        clock.start();
        NetworkReply *reply = network.send(NetworkRequest::post(url, "application/json", "{}", DeadlineMs));
        QObject::connect(reply, &NetworkReply::finished, [&](const NetworkOutcome &o) { outcome = o; });
        runUntil([&] { return outcome.has_value(); }, DeadlineMs + 5000);
        const qint64 ms = clock.elapsed();
        times.push_back(ms);
        std::printf("client, run %d: %s after %lld ms\n", run + 1,
                    outcome && outcome->succeeded() ? "answered" : qPrintable(outcome ? outcome->detail : "no end"),
                    static_cast<long long>(ms));
    }
    std::sort(times.begin(), times.end());
    std::printf("client, median: %lld ms\n", static_cast<long long>(times[times.size() / 2]));

    if (sequential) {
        // One address after the other: the next only when the one before fails.
        QElapsedTimer clock;
        clock.start();
        bool connected = false;
        int index = 0;
        QTcpSocket socket;
        socket.setProxy(QNetworkProxy::NoProxy);
        QObject::connect(&socket, &QTcpSocket::connected, [&] { connected = true; });
        QObject::connect(&socket, &QTcpSocket::errorOccurred, [&] {
            if (++index < addresses.size())
                QTimer::singleShot(0, [&] { socket.connectToHost(addresses[index], service.serverPort()); });
        });
        socket.connectToHost(addresses[0], service.serverPort());
        const qint64 ms = runUntil([&] { return connected; }, DeadlineMs);
        std::printf("one address after the other: %s after %lld ms\n", connected ? "connected" : "no connection",
                    static_cast<long long>(ms));
        socket.abort();
    }
    for (const int fd : fillers)
        ::close(fd);
    ::close(hole);
    return 0;
}
