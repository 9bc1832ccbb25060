#pragma once
#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>

#include "model/Result.h"
#include "online/InAppNoticeAPIError.h"
#include "online/InAppNoticeHistoryResponse.h"
#include "online/InAppNoticeLatestResponse.h"
#include "online/NetworkClient.h"

class NetworkClient;
class QSettings;

// Fetches the latest notice and the notice history from the notice service. A fetch
// returns at once; its handler runs later on the thread that asked (the GUI thread), with
// the decoded envelope or the error. The transfer runs in the network client and the JSON
// is decoded on the shared thread pool, so a large or slow answer never holds the GUI
// thread. The base URL is fixed when the client is made.
class InAppNoticeAPIClient
{
public:
    using LatestResult = Result<InAppNoticeLatestResponse, InAppNoticeAPIError>;
    using HistoryResult = Result<InAppNoticeHistoryResponse, InAppNoticeAPIError>;

    // A request gives up when it has not ended within a minute, however it trickles.
    static constexpr int DefaultTimeoutMs = 60000;
    // The most a reply may hold: a long list of notices is a few hundred kilobytes. A
    // larger reply is refused as soon as it shows (responseTooLarge) and nothing of it
    // is kept.
    static constexpr qint64 MaxResponseBytes = NetworkClient::DefaultMaxBodyBytes;

    // baseURL none: every fetch fails with invalidURL.
    InAppNoticeAPIClient(std::optional<QUrl> baseURL, NetworkClient &network,
                         int timeoutMs = DefaultTimeoutMs);
    // The notice chain ("KESTAVON_NOTICE_API_BASE_URL", "kestavon.notice.apiBaseURL",
    // "KestavonNoticeAPIBaseURL") over these defaults, the process environment and the
    // information dictionary, else the loopback default.
    static InAppNoticeAPIClient makeDefault(const QSettings &defaults, NetworkClient &network);

    std::optional<QUrl> baseURL() const { return m_baseURL; }
    int timeoutMs() const { return m_timeoutMs; }

    // context: the handler is dropped when it is destroyed before the answer comes.
    void fetchLatest(QObject *context, std::function<void(LatestResult)> handler) const;
    void fetchHistory(QObject *context, std::function<void(HistoryResult)> handler) const;

private:
    template<typename Envelope>
    void request(const QString &path, QObject *context,
                 std::function<void(Result<Envelope, InAppNoticeAPIError>)> handler) const;

    std::optional<QUrl> m_baseURL;
    NetworkClient *m_network;
    int m_timeoutMs;
};
