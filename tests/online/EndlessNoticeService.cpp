/*
 * Runs a small HTTP service in a helper process and drives it from the test process. The two
 * halves talk over the helper's standard streams: it prints its port, a line as an endless answer
 * begins and a last line with the byte count, and it takes the closing of its input as the order
 * to end. Inside the helper one thread polls and accepts, and each connection is answered on its
 * own thread. start() has to come first, since url() needs the port, and finish() reads away the
 * remaining output, so endlessAnswerBegun() must be asked before it.
 */
#include "EndlessNoticeService.h"

#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/HttpTestServer.h"
#include "support/TestHelpers.h"

namespace {

// Loops because send() may take only part of the data. MSG_NOSIGNAL turns a client that has gone
// into a failed call; without it SIGPIPE would end the whole helper.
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

// One connection: reads the request, then answers endlessly (until the client goes, or
// 1 GiB, which is endless enough) or plainly. Returns the endless bytes it sent.
qint64 serveConnection(int connection, bool endless, bool header, const QByteArray &pieces,
                       const QByteArray &laterBody)
{
    QByteArray request;
    char buffer[4096];
    while (!request.contains("\r\n\r\n")) {
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        request.append(buffer, int(n));
    }
    qint64 sent = 0;
    if (endless) {
        // The header variant leaves its last line open, so the x bytes sent after it all belong to
        // the value of X-Endless and the header never ends.
        const QByteArray head = header ? QByteArray("HTTP/1.1 200 OK\r\nX-Endless: ")
                                       : QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                                    "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
        if (sendAll(connection, head)) {
            while (sent < (qint64(1) << 30)) {
                const ssize_t n = ::send(connection, pieces.constData(), size_t(pieces.size()), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                // Counts what the socket took, chunk framing included, which may be more than the
                // client has read.
                sent += n;
            }
        }
    } else {
        sendAll(connection, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                + QByteArray::number(laterBody.size()) + "\r\nConnection: close\r\n\r\n"
                                + laterBody);
    }
    ::close(connection);
    return sent;
}

// args: chunk bytes, endless answers, later body, "header" or "body". Prints its port,
// "begun" as each endless answer begins; ends when its input closes and its connections
// are over, printing the endless bytes handed out.
int endlessNoticeService(int, char **, const QStringList &args)
{
    // A missing or unreadable argument gives 0, and a chunk of size 0 would end the chunked body,
    // so at least 1 is used.
    const qint64 chunk = std::max<qint64>(1, args.value(0).toLongLong());
    int endless = args.value(1).toInt();
    const QByteArray laterBody = args.value(2).toUtf8();
    const bool header = args.value(3) == QLatin1String("header");
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port was left at 0, so the system picks a free one at bind() and getsockname() reads it
    // back for the first line of output.
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(listener, 8) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return 1;
    std::printf("%d\n", int(ntohs(address.sin_port)));
    // Output to a pipe is held in a buffer; without the flush the parent would wait for a port
    // line that is still here.
    std::fflush(stdout);

    // A chunk is its size in hex, the bytes and a line end. For 16 that is 10, CRLF, 16 bytes and
    // CRLF, 22 bytes in all; repeated to fill about 8 MiB it makes 381300 copies.
    const QByteArray piece = header ? QByteArray(int(chunk), 'x')
                                    : QByteArray::number(chunk, 16) + "\r\n" + QByteArray(int(chunk), 'x') + "\r\n";
    const QByteArray pieces = piece.repeated(int(std::max<qint64>(1, (8 << 20) / piece.size())));
    std::atomic<qint64> sent = 0;
    std::vector<std::thread> connections;
    for (;;) {
        pollfd fds[2] = {{listener, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            break;
        // Bytes that arrive on the input are read and dropped; only its end or an error leaves the
        // loop.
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
        // Decided here on the accepting thread, so the first connections accepted get the endless
        // answers and the counter needs no lock.
        const bool endlessOne = endless > 0;
        if (endlessOne) {
            --endless;
            std::printf("begun\n");
            std::fflush(stdout);
        }
        // The socket and the kind of answer belong to this round and are copied. The buffers and
        // the counter are shared by reference, which holds because every thread is joined before
        // this function returns.
        connections.emplace_back([&sent, connection, endlessOne, header, &pieces, &laterBody] {
            sent += serveConnection(connection, endlessOne, header, pieces, laterBody);
        });
    }
    ::close(listener);
    for (std::thread &t : connections)
        t.join();
    std::printf("sent %lld\n", static_cast<long long>(sent.load()));
    std::fflush(stdout);
    return 0;
}

} // namespace

KV_TEST_HELPER(endless_notice_service, endlessNoticeService);

namespace kvtest {

EndlessNoticeService::~EndlessNoticeService()
{
    finish();
}

bool EndlessNoticeService::start(qint64 chunkBytes, int endlessAnswers, const QByteArray &laterBody,
                                 Endless endless)
{
    // The order of these arguments must match the positions read in endlessNoticeService().
    m_process.start(helperProgram(),
                    helperArguments(QStringLiteral("endless_notice_service"),
                                    {QString::number(chunkBytes), QString::number(endlessAnswers),
                                     QString::fromUtf8(laterBody),
                                     endless == Endless::Header ? QStringLiteral("header") : QStringLiteral("body")}));
    if (!m_process.waitForStarted(10000) || !waitUntil([this] { return m_process.canReadLine(); }))
        return false;
    m_port = m_process.readLine().trimmed().toInt();
    return m_port > 0;
}

QUrl EndlessNoticeService::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
}

bool EndlessNoticeService::endlessAnswerBegun()
{
    // Reads no further than the first such line and remembers it, so later calls still say true
    // and the rest of the output is left for finish().
    while (!m_begun && m_process.canReadLine())
        m_begun = m_process.readLine().trimmed() == "begun";
    return m_begun;
}

qint64 EndlessNoticeService::finish()
{
    // Covers a service that never started or has already ended, which lets the destructor call
    // this again after a test did.
    if (m_process.state() == QProcess::NotRunning)
        return -1;
    // Its input closes: it ends once the connections it serves (if any) are gone.
    m_process.closeWriteChannel();
    qint64 sent = -1;
    const bool ended = waitUntil([&] {
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("sent "))
                sent = line.mid(5).toLongLong();
        }
        // A helper that exits without its last line ends the wait too; sent is then still -1, the
        // value for unknown.
        return sent >= 0 || m_process.state() == QProcess::NotRunning;
    }, 30000);
    // The helper joins its connections before it ends, so a client that keeps one open can hold it
    // past the 30 seconds; it is then killed and the count is lost.
    if (!ended) {
        m_process.kill();
        m_process.waitForFinished(10000);
        return -1;
    }
    m_process.waitForFinished(10000);
    return sent;
}

} // namespace kvtest
