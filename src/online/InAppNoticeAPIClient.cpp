/*
 * Turns a fetch into an HTTP GET and its outcome into either a decoded envelope or one
 * InAppNoticeAPIError. Both public fetches go through the request template, which builds the
 * address, sends, sorts the outcome by error and status, and hands a good body to a pool thread
 * for decoding. The answer comes back through a future watcher owned by the caller's context, so
 * the handler runs from the event loop and is dropped with that context.
 */
#include "online/InAppNoticeAPIClient.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include "model/BundleInfo.h"
#include "online/NetworkClient.h"
#include "online/ServiceBaseURL.h"

// The network client is borrowed, not owned, and must still exist whenever a fetch is started.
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
    // A base URL is set on this path in either case, so invalidURL can then only come from joining
    // it with the path.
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

// Runs on a pool thread, so it works on its own copy of the body and touches no member of the
// client.
template<typename Envelope>
Decoded<Envelope> decodeBody(const QByteArray &body)
{
    Decoded<Envelope> d;
    d.envelope = Envelope::decode(body, &d.why);
    return d;
}

} // namespace

// Nothing handed to a callback below captures this, so the client may be destroyed while an answer
// is still on its way.
template<typename Envelope>
void InAppNoticeAPIClient::request(const QString &path, QObject *context,
                                   std::function<void(Result<Envelope, InAppNoticeAPIError>)> handler) const
{
    using R = Result<Envelope, InAppNoticeAPIError>;
    // Turns null when context is destroyed, and deliver then drops the result. A null context
    // would leave it empty from the start, so the handler would never run.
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
    NetworkReply *reply = m_network->send(NetworkRequest::get(*url, m_timeoutMs, MaxResponseBytes));
    QObject::connect(reply, &NetworkReply::finished, context, [deliver, context](const NetworkOutcome &outcome) {
        // Tested before the status: a reply cut off at the bound can carry a 200, and would
        // otherwise end below as a transport failure with the unknown-error text.
        if (outcome.error == NetworkError::TooLarge) {
            deliver(InAppNoticeAPIError::responseTooLarge(MaxResponseBytes));
            return;
        }
        if (outcome.error == NetworkError::InvalidResponse) {
            // What came back was not HTTP, or not an answer we can read.
            deliver(InAppNoticeAPIError::invalidResponse());
            return;
        }
        if (outcome.status == 0 || outcome.error == NetworkError::ProxyAuthenticationRequired) {
            // No answer of the service's: the transfer failed before one came, or the
            // proxy asked for credentials (its words, never a status of the service's).
            deliver(InAppNoticeAPIError::transport(outcome.error));
            return;
        }
        // Anything outside 200 to 299 fails by its status alone, so a 304 or a 404 is never
        // decoded, while a 204 goes on to the decoder like a 200.
        if (outcome.status < 200 || outcome.status > 299) {
            deliver(InAppNoticeAPIError::serverMessage(outcome.status));
            return;
        }
        if (outcome.error != NetworkError::None) {
            // A success status whose body broke off midway.
            deliver(InAppNoticeAPIError::transport(outcome.error));
            return;
        }
        // outcome is only a reference for the length of this call; the copy keeps the bytes alive
        // for the pool thread.
        const QByteArray body = outcome.body;
        auto *watcher = new QFutureWatcher<Decoded<Envelope>>(context);
        QObject::connect(watcher, &QFutureWatcher<Decoded<Envelope>>::finished, watcher, [watcher, deliver] {
            // The deletion waits for the event loop, so reading the result on the next line is
            // still valid.
            watcher->deleteLater();
            const Decoded<Envelope> d = watcher->result();
            if (d.envelope)
                deliver(R(*d.envelope));
            else
                deliver(R(InAppNoticeAPIError::decoding(d.why)));
        });
        // Set only after finished is connected, so that a decode that ends at once is not missed.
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
