#pragma once
// A notice service in a process of its own (this test binary started as a helper) that
// answers its first connections with a chunked body without end (or a header line without
// end), written with blocking sends of many chunks at once: it keeps the connection full
// as fast as the machine lets it, whatever the client's threads do (a service on this
// machine that runs in the same event loop as the client never can). Later connections
// get a plain answer of known length. Each connection is served on a thread of its own,
// so a client's later request is answered while an endless one still runs.
#include <QByteArray>
#include <QProcess>
#include <QUrl>

namespace kvtest {

class EndlessNoticeService
{
public:
    ~EndlessNoticeService();
    enum class Endless { Body, Header };
    // endlessAnswers connections get chunks of chunkBytes without end (Body), or a status
    // line and one header line that goes on in pieces of chunkBytes without end (Header);
    // the ones after them get status 200 and laterBody. False when the service did not
    // start.
    bool start(qint64 chunkBytes, int endlessAnswers = 1, const QByteArray &laterBody = "{}",
               Endless endless = Endless::Body);
    QUrl url(const QString &path = {}) const;
    // Whether an endless answer has begun (false once finish() was called).
    bool endlessAnswerBegun();
    // Ends the service once its clients have gone; the endless bytes it handed to its
    // sockets (-1 when unknown).
    qint64 finish();

private:
    QProcess m_process;
    int m_port = 0;
    bool m_begun = false;
};

} // namespace kvtest
