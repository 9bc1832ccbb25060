#pragma once
#include <QAbstractSocket>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <memory>

#include "online/NetworkRequest.h"

class HttpResponseParser;
class QTcpSocket;

// One request of NetworkClient::send on its way: a connection of its own (TCP, TLS for
// https), the request written as HTTP/1.1, the answer read as it arrives on the thread's
// event loop and bounded by its parser, redirects followed within the same scheme, host
// and port. The deadline runs from the request on; when it passes, or the answer passes
// its bound, the connection is closed at once, wherever the answer stood (in its header
// too). No request shares a connection or a thread with another, so a service that
// never ends one holds no other.
class NetworkReply : public QObject
{
    Q_OBJECT
public:
    ~NetworkReply() override;

    bool isFinished() const { return m_finished; }

signals:
    // Once, from the event loop (never inside NetworkClient::send). The reply deletes
    // itself right after: connect to it at once, and keep it no longer than in a
    // QPointer.
    void finished(const NetworkOutcome &outcome);

private:
    friend class NetworkClient;
    NetworkReply(NetworkRequest request, QObject *parent);

    void open();
    void writeRequest();
    void readAvailable();
    void take(const char *data, qint64 size);
    bool followRedirect();
    void connectionEnded();
    void socketFailed(QAbstractSocket::SocketError error);
    void parserFailed();
    void finish(NetworkError error, const QString &detail);
    void closeConnection();

    NetworkRequest m_request;
    QUrl m_url;
    int m_redirects = 0;
    QTimer m_deadline;
    QTcpSocket *m_socket = nullptr;
    std::unique_ptr<HttpResponseParser> m_parser;
    bool m_finished = false;
};
