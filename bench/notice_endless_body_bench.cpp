// Memory of a notice request against a notice service whose answer never ends: chunked
// (Transfer-Encoding: chunked, no length) in pieces of 1 MiB, 1 GiB in all; or a status
// line and one header line that goes on for 1 GiB ("header"); or a gzip body of 1 GiB of
// zeros, about 1 MB as it is sent ("gzip"). Or the notice service is https behind an http
// proxy (https_proxy) whose answer to CONNECT never ends: a status line and one header
// line of 1 GiB ("connect-line"), or 1 GiB of short header lines ("connect-lines", each
// chunk-bytes long). The real notice client on the program's network client fetches the
// latest notice, as start-up does; the service (and the proxy) is this program started
// again with --serve, so its buffers are not counted. Prints, per run:
// how the request ended and after how long, the client's resident memory before it and
// its peak while it ran (VmHWM, reset before the request, and the largest VmRSS polled
// every 5 ms), how much the service handed to its socket, and how long a later request
// (as the bell's history is) took to get its answer.
//
//   notice_endless_body_bench [runs=3] [chunk-bytes=1048576] [timeout-ms=60000] [get|post]
//                            [body|header|gzip|connect-line|connect-lines]
//
// "post" sends a usage report's kind of request instead (a body, queued start).
//
// Prints figures; it is not a test.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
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
#include <thread>
#include <unistd.h>
#include <zlib.h>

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

// A gzip stream of EndlessBytes zero bytes (about 1 MB).
QByteArray gzipBomb()
{
    z_stream z = {};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray out;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (qint64 done = 0; done <= EndlessBytes; done += zeros.size()) {
        const bool last = done == EndlessBytes;
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        z.avail_in = last ? 0 : uInt(zeros.size());
        do {
            z.next_out = reinterpret_cast<Bytef *>(buffer.data());
            z.avail_out = uInt(buffer.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(buffer.constData(), buffer.size() - int(z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

// What goes before the endless part: a status line and header of the chunked body, the
// start of a header line that never ends, or (to a CONNECT) a proxy's status line before
// endless header lines.
QByteArray endlessHead(const QByteArray &kind)
{
    if (kind == "header")
        return "HTTP/1.1 200 OK\r\nX-Endless: ";
    if (kind == "connect-line")
        return "HTTP/1.1 200 Connection established\r\nX-Endless: ";
    if (kind == "connect-lines")
        return "HTTP/1.1 200 Connection established\r\n";
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
}

// The piece the endless part repeats.
QByteArray endlessPiece(const QByteArray &kind, qint64 chunk)
{
    if (kind == "header" || kind == "connect-line")
        return QByteArray(int(chunk), 'x');
    if (kind == "connect-lines") {
        // "X-Filler: xxx\r\n", chunk bytes in all (at least a name, a colon and a letter).
        const qint64 line = std::max<qint64>(chunk, 14);
        return "X-Filler: " + QByteArray(int(line - 12), 'x') + "\r\n";
    }
    return QByteArray::number(chunk, 16) + "\r\n" + QByteArray(int(chunk), 'x') + "\r\n";
}

// One connection: /warm and /later get a small body of known length, every other path
// (and a CONNECT) the endless answer of its kind, written with blocking sends of 8 MB at a time, so it keeps
// the connection full as fast as the machine lets it (as a service written in any
// language does). Prints "sent N" for each endless answer once its client has gone.
void serveConnection(int connection, const QByteArray &kind, const QByteArray &pieces, const QByteArray &bomb)
{
    QByteArray request;
    char buffer[4096];
    while (!request.contains("\r\n\r\n")) {
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        request.append(buffer, int(n));
    }
    if (request.startsWith("GET /warm ") || request.startsWith("GET /later ")) {
        sendAll(connection, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n"
                            "Connection: close\r\n\r\n{}");
        ::close(connection);
        return;
    }
    qint64 sent = 0;
    if (kind == "gzip") {
        if (sendAll(connection, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: gzip\r\n"
                                "Content-Length: " + QByteArray::number(bomb.size()) + "\r\nConnection: close\r\n\r\n")
            && sendAll(connection, bomb))
            sent = bomb.size();
    } else if (sendAll(connection, endlessHead(kind))) {
        while (sent < EndlessBytes) {
            const ssize_t n = ::send(connection, pieces.constData(),
                                     size_t(std::min<qint64>(pieces.size(), EndlessBytes - sent)), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += n;
        }
        if (sent >= EndlessBytes && kind == "body")
            sendAll(connection, "0\r\n\r\n");
    }
    // The client has the whole answer (or has gone): wait for it to go.
    while (::recv(connection, buffer, sizeof buffer, 0) > 0) {
    }
    std::printf("sent %lld\n", static_cast<long long>(sent));
    std::fflush(stdout);
    ::close(connection);
}

// The service: prints its port, then serves each connection on a thread of its own, so
// a later request is answered while an endless one runs. Ends when its input closes.
int serve(qint64 chunk, const QByteArray &kind)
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
    const QByteArray piece = endlessPiece(kind, chunk);
    const QByteArray pieces = piece.repeated(int(std::max<qint64>(1, (8 << 20) / piece.size())));
    const QByteArray bomb = kind == "gzip" ? gzipBomb() : QByteArray();
    std::printf("%d\n", int(ntohs(address.sin_port)));
    std::fflush(stdout);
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
        if (connection >= 0)
            std::thread(serveConnection, connection, kind, pieces, bomb).detach();
    }
    ::close(listener);
    // Connections still served go with the process.
    std::fflush(stdout);
    ::_exit(0);
}

// A GET of the program's network client; done runs with a line that says how it ended.
void fetch(NetworkClient &network, const QUrl &url, int timeoutMs, QObject *context,
           std::function<void(const QString &)> done)
{
    NetworkReply *reply = network.send(NetworkRequest::get(url, timeoutMs));
    QObject::connect(reply, &NetworkReply::finished, context, [done](const NetworkOutcome &outcome) {
        done(outcome.succeeded() ? QStringLiteral("answered") : QStringLiteral("failed: ") + outcome.detail);
    });
}

// A usage report's POST; done as for fetch.
void report(NetworkClient &network, const QUrl &url, int timeoutMs, QObject *context,
            std::function<void(const QString &)> done)
{
    NetworkReply *reply = network.send(NetworkRequest::post(url, "application/json", "{}", timeoutMs));
    QObject::connect(reply, &NetworkReply::finished, context, [done](const NetworkOutcome &outcome) {
        done(outcome.error == NetworkError::TooLarge ? QStringLiteral("refused: too large")
                                                     : QStringLiteral("ended otherwise: ") + outcome.detail);
    });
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
        return serve(QByteArray(argv[2]).toLongLong(), argc > 3 ? QByteArray(argv[3]) : QByteArray("body"));

    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const qint64 chunk = argc > 2 ? std::max<qint64>(1, QByteArray(argv[2]).toLongLong()) : 1024 * 1024;
    const int timeoutMs = argc > 3 ? std::max(1000, atoi(argv[3])) : InAppNoticeAPIClient::DefaultTimeoutMs;
    const bool post = argc > 4 && qstrcmp(argv[4], "post") == 0;
    const QByteArray kind = argc > 5 ? QByteArray(argv[5]) : QByteArray("body");

    QProcess service;
    service.setProgram(QCoreApplication::applicationFilePath());
    service.setArguments({QStringLiteral("--serve"), QString::number(chunk), QString::fromLatin1(kind)});
    service.setProcessChannelMode(QProcess::SeparateChannels);
    service.start();
    if (!service.waitForStarted(5000) || !waitFor([&] { return service.canReadLine(); }, 60000)) {
        std::fprintf(stderr, "the service did not start\n");
        return 1;
    }
    const int port = service.readLine().trimmed().toInt();
    const QUrl base(QStringLiteral("http://127.0.0.1:%1").arg(port));

    NetworkClient network;
    QObject context;
    // The first connection's own costs (the socket layer's start) are not the answer's.
    {
        std::optional<QString> warm;
        fetch(network, base.resolved(QUrl(QStringLiteral("/warm"))), 10000, &context,
              [&](const QString &how) { warm = how; });
        waitFor([&] { return warm.has_value(); }, 10000);
    }
    const bool throughProxy = kind.startsWith("connect");
    const char *what = kind == "header"          ? "a header line without end"
                       : kind == "gzip"          ? "a gzip body of 1 GiB of zeros"
                       : kind == "connect-line"  ? "an https service behind a proxy whose answer to CONNECT is a header line without end"
                       : kind == "connect-lines" ? "an https service behind a proxy whose answer to CONNECT is header lines without end"
                                                 : "an endless chunked answer";
    std::printf("%s against %s (%lld-byte pieces), limit %lld bytes, time-out %d ms\n",
                post ? "usage-report post" : "notice request", what, static_cast<long long>(chunk),
                static_cast<long long>(InAppNoticeAPIClient::MaxResponseBytes), timeoutMs);
    if (throughProxy) {
        // Only https goes to the proxy: /warm and /later (plain http on this machine) go
        // straight to the same port.
        for (const char *name : {"http_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy",
                                 "NO_PROXY"})
            qunsetenv(name);
        qputenv("https_proxy", base.toEncoded());
    }
    // The service's name is never looked up here: the proxy is asked for it.
    const InAppNoticeAPIClient client(throughProxy ? QUrl(QStringLiteral("https://notices.kestavon.test")) : base,
                                      network, timeoutMs);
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
            report(network, base.resolved(QUrl(QStringLiteral("/v1/analytics/app"))), timeoutMs, &context,
                   [&](const QString &how) { outcome = how; });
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
        // A request after it, as the bell's history is: does it still get through?
        std::optional<QString> later;
        QElapsedTimer laterClock;
        laterClock.start();
        fetch(network, base.resolved(QUrl(QStringLiteral("/later"))), 10000, &context,
              [&](const QString &how) { later = how; });
        waitFor([&] { return later.has_value(); }, 15000);
        const qint64 laterMs = laterClock.elapsed();
        QByteArray sent;
        waitFor([&] { return service.canReadLine(); }, 10000);
        if (service.canReadLine())
            sent = service.readLine().trimmed();
        std::printf("run %d: ended after %lld ms: %s\n", run, static_cast<long long>(elapsed),
                    qPrintable(outcome.value_or(QStringLiteral("no answer"))));
        std::printf("  resident before %.1f MB, peak %.1f MB (polled %.1f MB): %.1f MB above; "
                    "the service handed out %s\n",
                    before / 1024.0, hwm / 1024.0, polledPeak / 1024.0, (std::max(hwm, polledPeak) - before) / 1024.0,
                    sent.isEmpty() ? "?" : qPrintable(QString::number(sent.mid(5).toLongLong() / 1048576.0, 'f', 1)
                                                      + QStringLiteral(" MB")));
        std::printf("  a later request: %s after %lld ms\n",
                    qPrintable(later.value_or(QStringLiteral("no answer"))), static_cast<long long>(laterMs));
        std::fflush(stdout);
    }
    service.closeWriteChannel();
    if (!service.waitForFinished(5000))
        service.kill();
    service.waitForFinished(5000);
    // A client whose network thread is stuck may never end by itself.
    std::fflush(stdout);
    ::_exit(0);
}
