#pragma once
// A notice service in a process of its own (this test binary started as a helper) that
// answers its first connections with a chunked body without end, written with blocking
// sends of many chunks at once: it keeps the connection full as fast as the machine lets
// it, whatever the client's threads do (a service on this machine that runs in the same
// event loop as the client never can). Later connections get a plain answer of known
// length. The connections are served one after the other.
#include <QByteArray>
#include <QProcess>
#include <QUrl>

namespace kvtest {

class EndlessNoticeService
{
public:
    ~EndlessNoticeService();
    // endlessAnswers connections get chunks of chunkBytes without end; the ones after them
    // get status 200 and laterBody. False when the service did not start.
    bool start(qint64 chunkBytes, int endlessAnswers = 1, const QByteArray &laterBody = "{}");
    QUrl url(const QString &path = {}) const;
    // Ends the service; the body bytes it handed to its sockets (-1 when unknown).
    qint64 finish();

private:
    QProcess m_process;
    int m_port = 0;
};

} // namespace kvtest
