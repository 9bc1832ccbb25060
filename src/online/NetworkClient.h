#pragma once
#include <QObject>

#include <utility>

#include "model/DebounceTimer.h"
#include "online/NetworkConnector.h"
#include "online/NetworkProxy.h"
#include "online/NetworkReply.h"
#include "online/NetworkRequest.h"

// The program's one HTTP client, shared by the usage reports, the notice client and the
// update check. Requests run on the event loop of the thread that owns it (the GUI
// thread): send() returns at once and the reply's finished comes later, with the whole
// body or why there is none, so nothing ever waits on the network and no caller reads an
// answer the wrong way. Each request has a connection of its own and carries its own
// deadline and bound (see NetworkRequest, NetworkReply). Only HTTP/1.1; a connection
// tries a name's addresses as NetworkConnector says, through the proxy the desktop names
// (NetworkProxyRoute; this machine always direct); redirects go up to https anywhere,
// never down to plain http, never from elsewhere back to this machine.
class NetworkClient : public QObject
{
    Q_OBJECT
public:
    static NetworkClient &shared();
    explicit NetworkClient(QObject *parent = nullptr);
    // Requests still on their way end with it: their connections close and their
    // finished never comes.
    ~NetworkClient() override;

    static constexpr qint64 DefaultMaxBodyBytes = NetworkRequest::DefaultMaxBodyBytes;

    // Sends the request. The reply is the client's and deletes itself once it has told
    // its outcome; connect to its finished at once.
    NetworkReply *send(const NetworkRequest &request);

    // What requests sent from now on use to find a name's addresses (the system's
    // resolver unless told), to wait before trying a name's next address, to wait for
    // their deadline (precise timers unless told), and to ask the desktop's proxy
    // settings when no proxy variable is set (Qt's lookup unless told). The system's
    // lookups run on threads of their own that nothing waits for (NetworkLookups). Tests
    // answer names and proxies and fire waits of their own.
    void setResolver(NetworkResolver resolver) { m_settings.resolver = std::move(resolver); }
    void setAttemptTimers(DebounceTimerFactory timers) { m_settings.attemptTimers = std::move(timers); }
    void setDeadlineTimers(DebounceTimerFactory timers) { m_settings.deadlineTimers = std::move(timers); }
    void setProxyLookup(NetworkProxyLookup lookup) { m_settings.proxyLookup = std::move(lookup); }

private:
    // Copied into each reply as it is sent.
    NetworkReplySettings m_settings;
};
