#include "online/NetworkClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {
constexpr const char *TimedOutProperty = "kestavonTimedOut";
constexpr const char *TooLargeProperty = "kestavonBodyTooLarge";
}

NetworkClient &NetworkClient::shared()
{
    static NetworkClient *instance = new NetworkClient;
    return *instance;
}

NetworkClient::NetworkClient(QObject *parent)
    : QObject(parent)
{
}

NetworkClient::~NetworkClient() = default;

QNetworkAccessManager &NetworkClient::manager()
{
    if (!m_manager) {
        m_manager = new QNetworkAccessManager(this);
        m_manager->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    }
    return *m_manager;
}

QNetworkRequest NetworkClient::request(const QUrl &url) const
{
    QNetworkRequest r(url);
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    return r;
}

void NetworkClient::armTimeout(QNetworkReply *reply, int timeoutMs)
{
    if (timeoutMs <= 0)
        return;
    // Our own timer rather than the transfer time-out of the request, so a time-out is
    // told apart from a cancelled request whatever the Qt version reports.
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->setInterval(timeoutMs);
    connect(timer, &QTimer::timeout, reply, [reply] {
        if (reply->isFinished())
            return;
        reply->setProperty(TimedOutProperty, true);
        reply->abort();
    });
    // The clock runs from the request on and no arriving data restarts it: a service
    // that sends a byte now and then must not keep a request (and a loading window)
    // open for good.
    connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    timer->start();
}

void NetworkClient::limitBody(QNetworkReply *reply, qint64 maxBodyBytes)
{
    if (maxBodyBytes < 0)
        return;
    auto refuse = [reply] {
        if (reply->isFinished())
            return;
        reply->setProperty(TooLargeProperty, true);
        reply->abort();
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBodyBytes, refuse] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBodyBytes)
            refuse();
    });
    connect(reply, &QNetworkReply::downloadProgress, reply,
            [maxBodyBytes, refuse](qint64 received, qint64 total) {
                if (received > maxBodyBytes || total > maxBodyBytes)
                    refuse();
            });
    // Progress reports are spaced out; the arrival of data is not, so a body is refused
    // within one piece of passing the limit.
    connect(reply, &QNetworkReply::readyRead, reply, [reply, maxBodyBytes, refuse] {
        if (reply->bytesAvailable() > maxBodyBytes)
            refuse();
    });
}

QNetworkReply *NetworkClient::get(const QUrl &url, int timeoutMs, qint64 maxBodyBytes)
{
    QNetworkReply *reply = manager().get(request(url));
    armTimeout(reply, timeoutMs);
    limitBody(reply, maxBodyBytes);
    return reply;
}

QNetworkReply *NetworkClient::post(const QUrl &url, const QByteArray &contentType,
                                   const QByteArray &body, int timeoutMs, qint64 maxBodyBytes)
{
    QNetworkRequest r = request(url);
    r.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    QNetworkReply *reply = manager().post(r, body);
    armTimeout(reply, timeoutMs);
    limitBody(reply, maxBodyBytes);
    return reply;
}

bool NetworkClient::timedOut(const QNetworkReply *reply)
{
    return reply && reply->property(TimedOutProperty).toBool();
}

bool NetworkClient::bodyTooLarge(const QNetworkReply *reply)
{
    return reply && reply->property(TooLargeProperty).toBool();
}
