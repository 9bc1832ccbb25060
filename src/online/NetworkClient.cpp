#include "online/NetworkClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {
constexpr const char *TimedOutProperty = "kestavonTimedOut";
constexpr const char *TooLargeProperty = "kestavonBodyTooLarge";

// Qt's network thread hands a reply at most this much before the reply is read again.
constexpr qint64 ReadBufferBytes = 64 * 1024;

// A reply's body as it arrives, taken out of the reply and counted against its limit.
class ReplyBody : public QObject
{
public:
    using QObject::QObject;
    QByteArray bytes;
};

ReplyBody *replyBody(const QNetworkReply *reply)
{
    // Not findChild: without a meta-object of its own a ReplyBody is any QObject to it.
    for (QObject *child : reply->children()) {
        if (auto *body = dynamic_cast<ReplyBody *>(child))
            return body;
    }
    return nullptr;
}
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
    // HTTP/1.1 only: its network thread stops reading once a reply's read buffer is full
    // (see limitBody), where an HTTP/2 stream takes what its window allows, megabytes
    // ahead of the reply. Our answers are a few kilobytes of JSON.
    r.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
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
    // Qt's network thread reads a body on for as long as the connection has data and only
    // then hands it over: a service that keeps the connection full (chunks without end)
    // was read for gigabytes before any signal of ours ran. With a read buffer the thread
    // hands over at most that much and waits until the reply is read, so the body is taken
    // out of the reply as it arrives, counted, and refused as soon as it passes the limit.
    // What Qt holds meanwhile is a read buffer or two. The size reaches the network thread
    // only once the request has started there: a GET starts at once, a request with a
    // body (post) on the next turn of the loop, so it is set again then.
    reply->setReadBufferSize(ReadBufferBytes);
    QMetaObject::invokeMethod(reply, [reply] { reply->setReadBufferSize(ReadBufferBytes); }, Qt::QueuedConnection);
    auto *body = new ReplyBody(reply);
    auto refuse = [reply, body] {
        body->bytes = QByteArray();   // nothing of it is kept
        reply->setProperty(TooLargeProperty, true);
        if (!reply->isFinished())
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
    auto take = [reply, body, maxBodyBytes, refuse] {
        // One byte past the limit is enough to refuse it.
        while (reply->bytesAvailable() > 0 && !reply->property(TooLargeProperty).toBool()) {
            const qint64 had = body->bytes.size();
            const qint64 wanted = std::min(reply->bytesAvailable(), maxBodyBytes + 1 - had);
            // Room for the whole limit at once (pages are taken only as they are written):
            // growing step by step copied the body again and again.
            if (body->bytes.capacity() < had + wanted)
                body->bytes.reserve(maxBodyBytes + 1);
            body->bytes.resize(had + wanted);
            const qint64 got = reply->read(body->bytes.data() + had, wanted);
            body->bytes.resize(had + std::max<qint64>(got, 0));
            if (body->bytes.size() > maxBodyBytes) {
                refuse();
                return;
            }
            if (got <= 0)
                return;
        }
    };
    connect(reply, &QNetworkReply::readyRead, reply, take);
    // What arrived with the end, before any caller's handler of the end runs.
    connect(reply, &QNetworkReply::finished, reply, take);
}

QByteArray NetworkClient::takeBody(QNetworkReply *reply)
{
    if (!reply)
        return {};
    ReplyBody *body = replyBody(reply);
    if (!body)
        return reply->readAll();
    if (bodyTooLarge(reply))
        return {};
    return std::exchange(body->bytes, QByteArray());
}

QNetworkReply *NetworkClient::get(const QUrl &url, int timeoutMs, qint64 maxBodyBytes)
{
    QNetworkReply *reply = manager().get(request(url));
    // The body's bound first: the request is already on its way.
    limitBody(reply, maxBodyBytes);
    armTimeout(reply, timeoutMs);
    return reply;
}

QNetworkReply *NetworkClient::post(const QUrl &url, const QByteArray &contentType,
                                   const QByteArray &body, int timeoutMs, qint64 maxBodyBytes)
{
    QNetworkRequest r = request(url);
    r.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    QNetworkReply *reply = manager().post(r, body);
    limitBody(reply, maxBodyBytes);
    armTimeout(reply, timeoutMs);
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
