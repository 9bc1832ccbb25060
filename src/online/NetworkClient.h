#pragma once
#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// The program's one HTTP client, shared by the usage reports, the notice client and the
// update check. Requests run on the event loop of the thread that owns it (the GUI
// thread): a request returns at once and its reply finishes later, so nothing ever waits
// on the network. The access manager is made on the first request, so making the client
// costs nothing at start-up.
class NetworkClient : public QObject
{
    Q_OBJECT
public:
    static NetworkClient &shared();
    explicit NetworkClient(QObject *parent = nullptr);
    ~NetworkClient() override;

    // The most a reply body may hold unless a caller says otherwise: the notice list and
    // the usage answers are a few kilobytes; anything near this is not our service.
    static constexpr qint64 DefaultMaxBodyBytes = 4 * 1024 * 1024;

    // Sends the request; the reply belongs to the caller (deleteLater when done). A
    // request still running timeoutMs after it was sent is aborted, however steadily data
    // trickles in; timedOut() then tells it apart from other aborts. A reply whose body
    // announces or reaches more than maxBodyBytes is aborted as soon as that shows,
    // however it is framed (a length, chunks, the end of the connection), and what had
    // arrived is dropped with it; bodyTooLarge() tells it apart. The body is taken out of
    // the reply as it arrives (Qt holds no more than a small read buffer of it): read it
    // with takeBody(), not from the reply. Redirects are followed only within the same
    // scheme, host and port, so a service can never send us on to another server.
    QNetworkReply *get(const QUrl &url, int timeoutMs, qint64 maxBodyBytes = DefaultMaxBodyBytes);
    QNetworkReply *post(const QUrl &url, const QByteArray &contentType, const QByteArray &body,
                        int timeoutMs, qint64 maxBodyBytes = DefaultMaxBodyBytes);

    static bool timedOut(const QNetworkReply *reply);
    static bool bodyTooLarge(const QNetworkReply *reply);
    // The body of a finished reply of get() or post() (empty when it was refused); a
    // second call finds nothing.
    static QByteArray takeBody(QNetworkReply *reply);

private:
    QNetworkAccessManager &manager();
    QNetworkRequest request(const QUrl &url) const;
    void armTimeout(QNetworkReply *reply, int timeoutMs);
    void limitBody(QNetworkReply *reply, qint64 maxBodyBytes);

    QNetworkAccessManager *m_manager = nullptr;
};
