#include "online/InAppNoticeAPIClient.h"

#include <QFutureWatcher>
#include <QNetworkReply>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include "model/BundleInfo.h"
#include "online/NetworkClient.h"
#include "online/ServiceBaseURL.h"

InAppNoticeAPIClient::InAppNoticeAPIClient(std::optional<QUrl> baseURL, NetworkClient &network,
                                           int timeoutMs)
    : m_baseURL(std::move(baseURL))
    , m_network(&network)
    , m_timeoutMs(timeoutMs)
{
}

InAppNoticeAPIClient InAppNoticeAPIClient::makeDefault(const QSettings &defaults, NetworkClient &network)
{
    const auto resolved = resolveServiceBaseURL(ServiceBaseURLChain::notices(), defaults,
                                                currentProcessEnvironment(),
                                                BundleInfo::mainBundleInfoDictionary());
    return InAppNoticeAPIClient(resolved.value_or(defaultNoticeAPIBaseURL()), network);
}

namespace {

// What the pool thread hands back: default-constructible, as futures want it.
template<typename Envelope>
struct Decoded
{
    std::optional<Envelope> envelope;
    QString why;
};

template<typename Envelope>
Decoded<Envelope> decodeBody(const QByteArray &body)
{
    Decoded<Envelope> d;
    d.envelope = Envelope::decode(body, &d.why);
    return d;
}

} // namespace

template<typename Envelope>
void InAppNoticeAPIClient::request(const QString &path, QObject *context,
                                   std::function<void(Result<Envelope, InAppNoticeAPIError>)> handler) const
{
    using R = Result<Envelope, InAppNoticeAPIError>;
    QPointer<QObject> guard(context);
    auto deliver = [guard, handler](R result) {
        if (guard)
            handler(std::move(result));
    };
    const std::optional<QUrl> url = m_baseURL ? serviceEndpointURL(*m_baseURL, path) : std::nullopt;
    if (!url) {
        // Still later, never inside the call: the caller's state is set up for an answer
        // that comes from the event loop.
        QTimer::singleShot(0, context, [deliver] { deliver(InAppNoticeAPIError::invalidURL()); });
        return;
    }
    QNetworkReply *reply = m_network->get(*url, m_timeoutMs, MaxResponseBytes);
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, deliver, context] {
        if (NetworkClient::bodyTooLarge(reply)) {
            deliver(InAppNoticeAPIError::responseTooLarge(MaxResponseBytes));
            return;
        }
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) {
            // No HTTP answer: the transfer failed, or what came back was not HTTP.
            const auto error = reply->error();
            if (error == QNetworkReply::NoError || error == QNetworkReply::ProtocolFailure
                || error == QNetworkReply::ProtocolUnknownError)
                deliver(InAppNoticeAPIError::invalidResponse());
            else
                deliver(InAppNoticeAPIError::transport(error, NetworkClient::timedOut(reply)));
            return;
        }
        const int code = status.toInt();
        if (code < 200 || code > 299) {
            deliver(InAppNoticeAPIError::serverMessage(code));
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            // A success status whose body broke off midway.
            deliver(InAppNoticeAPIError::transport(reply->error(), NetworkClient::timedOut(reply)));
            return;
        }
        const QByteArray body = NetworkClient::takeBody(reply);
        auto *watcher = new QFutureWatcher<Decoded<Envelope>>(context);
        QObject::connect(watcher, &QFutureWatcher<Decoded<Envelope>>::finished, watcher, [watcher, deliver] {
            watcher->deleteLater();
            const Decoded<Envelope> d = watcher->result();
            if (d.envelope)
                deliver(R(*d.envelope));
            else
                deliver(R(InAppNoticeAPIError::decoding(d.why)));
        });
        watcher->setFuture(QtConcurrent::run([body] { return decodeBody<Envelope>(body); }));
    });
}

void InAppNoticeAPIClient::fetchLatest(QObject *context, std::function<void(LatestResult)> handler) const
{
    request<InAppNoticeLatestResponse>(QStringLiteral("/api/notices/latest"), context, std::move(handler));
}

void InAppNoticeAPIClient::fetchHistory(QObject *context, std::function<void(HistoryResult)> handler) const
{
    request<InAppNoticeHistoryResponse>(QStringLiteral("/api/notices"), context, std::move(handler));
}
