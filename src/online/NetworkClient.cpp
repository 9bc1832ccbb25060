#include "online/NetworkClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {
constexpr const char *TimedOutProperty = "kestavonTimedOut";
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
    // Any data that arrives restarts the clock: the time-out is one of silence.
    connect(reply, &QNetworkReply::downloadProgress, timer, qOverload<>(&QTimer::start));
    connect(reply, &QNetworkReply::uploadProgress, timer, qOverload<>(&QTimer::start));
    connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    timer->start();
}

QNetworkReply *NetworkClient::get(const QUrl &url, int timeoutMs)
{
    QNetworkReply *reply = manager().get(request(url));
    armTimeout(reply, timeoutMs);
    return reply;
}

QNetworkReply *NetworkClient::post(const QUrl &url, const QByteArray &contentType,
                                   const QByteArray &body, int timeoutMs)
{
    QNetworkRequest r = request(url);
    r.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    QNetworkReply *reply = manager().post(r, body);
    armTimeout(reply, timeoutMs);
    return reply;
}

bool NetworkClient::timedOut(const QNetworkReply *reply)
{
    return reply && reply->property(TimedOutProperty).toBool();
}
