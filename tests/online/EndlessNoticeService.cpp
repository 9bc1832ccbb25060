#include "EndlessNoticeService.h"

#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/HttpTestServer.h"
#include "support/TestHelpers.h"

namespace {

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

// args: chunk bytes, endless answers, later body. Prints its port; ends when its input
// closes, printing the body bytes handed out.
int endlessNoticeService(int, char **, const QStringList &args)
{
    const qint64 chunk = std::max<qint64>(1, args.value(0).toLongLong());
    int endless = args.value(1).toInt();
    const QByteArray laterBody = args.value(2).toUtf8();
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
    qint64 sent = 0;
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
        if (endless > 0) {
            --endless;
            if (sendAll(connection, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                    "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n")) {
                // Until the client goes (or 1 GiB, which is endless enough).
                for (qint64 total = 0; total < (qint64(1) << 30);) {
                    const ssize_t n = ::send(connection, pieces.constData(), size_t(pieces.size()), MSG_NOSIGNAL);
                    if (n <= 0)
                        break;
                    total += n;
                    sent += n;
                }
            }
        } else {
            sendAll(connection, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                    + QByteArray::number(laterBody.size()) + "\r\nConnection: close\r\n\r\n"
                                    + laterBody);
        }
        ::close(connection);
    }
    ::close(listener);
    std::printf("%lld\n", static_cast<long long>(sent));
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

bool EndlessNoticeService::start(qint64 chunkBytes, int endlessAnswers, const QByteArray &laterBody)
{
    m_process.start(helperProgram(),
                    helperArguments(QStringLiteral("endless_notice_service"),
                                    {QString::number(chunkBytes), QString::number(endlessAnswers),
                                     QString::fromUtf8(laterBody)}));
    if (!m_process.waitForStarted(10000) || !waitUntil([this] { return m_process.canReadLine(); }))
        return false;
    m_port = m_process.readLine().trimmed().toInt();
    return m_port > 0;
}

QUrl EndlessNoticeService::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
}

qint64 EndlessNoticeService::finish()
{
    if (m_process.state() == QProcess::NotRunning)
        return -1;
    // Its input closes: it ends once the connection it serves (if any) is gone.
    m_process.closeWriteChannel();
    if (!waitUntil([this] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; }, 30000)) {
        m_process.kill();
        m_process.waitForFinished(10000);
        return -1;
    }
    const qint64 sent = m_process.canReadLine() ? m_process.readLine().trimmed().toLongLong() : -1;
    m_process.waitForFinished(10000);
    return sent;
}

} // namespace kvtest
