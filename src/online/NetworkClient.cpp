/*
 * Builds requests and starts them: get() sets the address and the limits, post() adds method and
 * body on top, and send() pairs a request with this client's settings in a new reply.
 */
#include "online/NetworkClient.h"

NetworkRequest NetworkRequest::get(const QUrl &url, int timeoutMs, qint64 maxBodyBytes)
{
    NetworkRequest r;
    r.url = url;
    r.timeoutMs = timeoutMs;
    r.maxBodyBytes = maxBodyBytes;
    return r;
}

NetworkRequest NetworkRequest::post(const QUrl &url, const QByteArray &contentType, const QByteArray &body,
                                    int timeoutMs, qint64 maxBodyBytes)
{
    NetworkRequest r = get(url, timeoutMs, maxBodyBytes);
    r.method = "POST";
    r.contentType = contentType;
    r.body = body;
    return r;
}

NetworkClient &NetworkClient::shared()
{
    // Created at first use and never deleted, so its destructor does not run as the program exits.
    static NetworkClient *instance = new NetworkClient;
    return *instance;
}

NetworkClient::NetworkClient(QObject *parent)
    : QObject(parent)
{
}

NetworkClient::~NetworkClient() = default;

NetworkReply *NetworkClient::send(const NetworkRequest &request)
{
    return new NetworkReply(request, m_settings, this);
}
