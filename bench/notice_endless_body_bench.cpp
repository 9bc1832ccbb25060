// Memory of a notice request against a notice service whose answer never ends: chunked
// (Transfer-Encoding: chunked, no length) in pieces of 1 MiB, 1 GiB in all. The real notice
// client on the program's network client fetches the latest notice, as start-up does;
// the service is this program started again with --serve, so its buffers are not counted.
// Prints, per run: how the request ended and after how long, the client's resident
// memory before it and its peak while it ran (VmHWM, reset before the request, and the
// largest VmRSS polled every 5 ms), and how much of the body the service handed to its
// socket.
//
//   notice_endless_body_bench [runs=3] [chunk-bytes=1048576] [timeout-ms=60000] [get|post]
//
// "post" sends a usage report's kind of request instead (a body, queued start).
//
// Prints figures; it is not a test.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "online/InAppNoticeAPIClient.h"
#include "online/NetworkClient.h"

namespace {

// The answer stops after this much (with the last chunk), so that a client that reads
// without bound ends all the same: 1 GiB shows the fault and leaves the machine standing.
constexpr qint64 EndlessBytes = qint64(1) << 30;

// VmRSS or VmHWM of this process, in kB.
qint64 statusKB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Resets VmHWM to the present resident size.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

bool sendAll(int socket, const QByteArray &data)
{
    qint64 done = 0;
    while (done < data.size()) {
        const ssize_t n = ::send(socket, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The service: answers /warm with a small body of known length and every other path with
// the endless chunked body, written with blocking sends of 8 MB at a time, so it keeps the
// connection full as fast as the machine lets it (as a service written in any language
// does). Serves one connection after the other. Prints its port, then "sent N" for each
// endless answer once its client has gone; ends when its input closes.
int serve(qint64 chunk)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(listener, 8) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return 1;
    std::printf("%d\n", int(ntohs(address.sin_port)));
    std::fflush(stdout);
    const QByteArray piece = QByteArray::number(chunk, 16) + "\r\n" + QByteArray(int(chunk), 'x') + "\r\n";
    const QByteArray pieces = piece.repeated(int(std::max<qint64>(1, (8 << 20) / piece.size())));
    for (;;) {
        pollfd fds[2] = {{listener, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            break;
        if (fds[1].revents) {
            char c;
            if (::read(STDIN_FILENO, &c, 1) <= 0)
                break;
        }
        if (!(fds[0].revents & POLLIN))
            continue;
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        QByteArray request;
        char buffer[4096];
        while (!request.contains("\r\n\r\n")) {
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, int(n));
        }
        if (request.startsWith("GET /warm ")) {
            sendAll(connection, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n"
                                "Connection: close\r\n\r\n{}");
        } else if (sendAll(connection, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                       "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n")) {
            qint64 sent = 0;
            while (sent < EndlessBytes) {
                const ssize_t n = ::send(connection, pieces.constData(),
                                         size_t(std::min<qint64>(pieces.size(), EndlessBytes - sent)), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += n;
            }
            if (sent >= EndlessBytes)
                sendAll(connection, "0\r\n\r\n");
            std::printf("sent %lld\n", static_cast<long long>(sent));
            std::fflush(stdout);
        }
        ::close(connection);
    }
    ::close(listener);
    return 0;
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 3 && qstrcmp(argv[1], "--serve") == 0)
        return serve(QByteArray(argv[2]).toLongLong());

    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const qint64 chunk = argc > 2 ? std::max<qint64>(1, QByteArray(argv[2]).toLongLong()) : 1024 * 1024;
    const int timeoutMs = argc > 3 ? std::max(1000, atoi(argv[3])) : InAppNoticeAPIClient::DefaultTimeoutMs;
    const bool post = argc > 4 && qstrcmp(argv[4], "post") == 0;

    QProcess service;
    service.setProgram(QCoreApplication::applicationFilePath());
    service.setArguments({QStringLiteral("--serve"), QString::number(chunk)});
    service.setProcessChannelMode(QProcess::SeparateChannels);
    service.start();
    if (!service.waitForStarted(5000) || !waitFor([&] { return service.canReadLine(); }, 10000)) {
        std::fprintf(stderr, "the service did not start\n");
        return 1;
    }
    const int port = service.readLine().trimmed().toInt();
    const QUrl base(QStringLiteral("http://127.0.0.1:%1").arg(port));

    NetworkClient network;
    // The network stack's own start (its thread, its first connection) is not the body's.
    {
        QNetworkReply *warm = network.get(base.resolved(QUrl(QStringLiteral("/warm"))), 10000);
        waitFor([&] { return warm->isFinished(); }, 10000);
        delete warm;
    }
    std::printf("%s against an endless chunked answer (%lld-byte chunks), limit %lld bytes, time-out %d ms\n",
                post ? "usage-report post" : "notice request", static_cast<long long>(chunk),
                static_cast<long long>(InAppNoticeAPIClient::MaxResponseBytes), timeoutMs);
    const InAppNoticeAPIClient client(base, network, timeoutMs);
    QObject context;
    for (int run = 1; run <= runs; ++run) {
        const qint64 before = statusKB("VmRSS");
        resetPeak();
        qint64 polledPeak = before;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] { polledPeak = std::max(polledPeak, statusKB("VmRSS")); });
        poll.start(5);
        std::optional<QString> outcome;
        QElapsedTimer clock;
        clock.start();
        if (post) {
            // As a usage report is sent.
            QNetworkReply *reply = network.post(base.resolved(QUrl(QStringLiteral("/v1/analytics/app"))),
                                                "application/json", "{}", timeoutMs);
            QObject::connect(reply, &QNetworkReply::finished, &context, [&outcome, reply] {
                outcome = NetworkClient::bodyTooLarge(reply) ? QStringLiteral("refused: too large")
                                                             : QStringLiteral("ended otherwise: ") + reply->errorString();
                reply->deleteLater();
            });
        } else {
            client.fetchLatest(&context, [&](InAppNoticeAPIClient::LatestResult r) {
                outcome = r.ok() ? QStringLiteral("a notice (!)") : r.error().description();
            });
        }
        waitFor([&] { return outcome.has_value(); }, timeoutMs + 30000);
        const qint64 elapsed = clock.elapsed();
        poll.stop();
        polledPeak = std::max(polledPeak, statusKB("VmRSS"));
        const qint64 hwm = statusKB("VmHWM");
        QByteArray sent;
        waitFor([&] { return service.canReadLine(); }, 10000);
        sent = service.readLine().trimmed();
        std::printf("run %d: ended after %lld ms: %s\n", run, static_cast<long long>(elapsed),
                    qPrintable(outcome.value_or(QStringLiteral("no answer"))));
        std::printf("  resident before %.1f MB, peak %.1f MB (polled %.1f MB): %.1f MB above; "
                    "the service handed out %s\n",
                    before / 1024.0, hwm / 1024.0, polledPeak / 1024.0, (std::max(hwm, polledPeak) - before) / 1024.0,
                    sent.isEmpty() ? "?" : qPrintable(QString::number(sent.mid(5).toLongLong() / 1048576.0, 'f', 1)
                                                      + QStringLiteral(" MB")));
        std::fflush(stdout);
    }
    service.closeWriteChannel();
    if (!service.waitForFinished(5000))
        service.kill();
    service.waitForFinished(5000);
    return 0;
}
