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

    // Sends the request; the reply belongs to the caller (deleteLater when done). A
    // reply that sees no data for timeoutMs is aborted; timedOut() then tells it apart
    // from other aborts. Redirects are followed only within the same scheme, host and
    // port, so a service can never send us on to another server.
    QNetworkReply *get(const QUrl &url, int timeoutMs);
    QNetworkReply *post(const QUrl &url, const QByteArray &contentType, const QByteArray &body,
                        int timeoutMs);

    static bool timedOut(const QNetworkReply *reply);

private:
    QNetworkAccessManager &manager();
    QNetworkRequest request(const QUrl &url) const;
    void armTimeout(QNetworkReply *reply, int timeoutMs);

    QNetworkAccessManager *m_manager = nullptr;
};
