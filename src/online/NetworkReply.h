#pragma once
#include <QAbstractSocket>
#include <QObject>
#include <QUrl>

#include <memory>

#include "model/DebounceTimer.h"
#include "online/NetworkConnector.h"
#include "online/NetworkLookups.h"
#include "online/NetworkProxy.h"
#include "online/NetworkRequest.h"

class HttpResponseParser;
class QTcpSocket;

// What a reply takes from its client when it is sent (NetworkClient's setters say what
// each one is for). Tests give their own; the program's client gives the system's.
struct NetworkReplySettings
{
    NetworkResolver resolver = NetworkConnector::systemResolver();
    DebounceTimerFactory attemptTimers = QtDebounceTimer::factory();
    DebounceTimerFactory deadlineTimers = QtDebounceTimer::factory();
    NetworkProxyLookup proxyLookup = NetworkProxyRoute::systemLookup();
};

// One request of NetworkClient::send on its way: a connection of its own (TCP opened by
// NetworkConnector, TLS for https; through the proxy NetworkProxyRoute names: plain http
// in absolute form to an http proxy, https through the tunnel it opens on CONNECT, whose
// answer is read here as the service's is, its head under a bound of its own), the
// request written as HTTP/1.1, the answer read as it arrives on the thread's event loop
// and bounded by its parser. Redirects are followed as a browser follows them, up to
// https anywhere, never down from https to http, to plain http only on this machine, and
// never from a service elsewhere to this machine, whatever the route (ThisMachineHost:
// any of its addresses or a localhost name; going direct, also a name whose addresses
// include one of them, refused before any connection is opened; the machine's other
// addresses are not told from a host elsewhere). The deadline runs from the request on,
// to the millisecond; when it passes, or the answer passes its bound, the connection is
// closed at once, wherever the answer stood (in its header too, still resolving the name,
// or still waiting for the desktop's proxy settings). No request shares a connection or a
// thread with another, so a service that never ends one holds no other.
class NetworkReply : public QObject
{
    Q_OBJECT
public:
    // Starts the request from the event loop (NetworkClient::send makes replies this way).
    NetworkReply(NetworkRequest request, const NetworkReplySettings &settings, QObject *parent);
    ~NetworkReply() override;

    // What the head of a proxy's answer to CONNECT may take: a proxy's own answer is a
    // status line and a few header lines, far below what a service's may take (curl
    // takes 16 KiB a line, 300 KiB in all). No less than a head of any answer may take.
    static constexpr qint64 ProxyAnswerHeadBytes = 64 * 1024;

    bool isFinished() const { return m_finished; }

signals:
    // Once, from the event loop (never inside NetworkClient::send), when the reply has
    // nothing left to do: a receiver may delete it there. Otherwise it deletes itself
    // right after: connect to it at once, and keep it no longer than in a QPointer.
    void finished(const NetworkOutcome &outcome);

private:
    void open();
    void connectThrough(const NetworkProxyRoute &route);
    void adopt(QTcpSocket *socket);
    void connected(QTcpSocket *socket);
    // TLS with the service on the connection (straight, or through the proxy's tunnel).
    void startEncryption();
    // An https request through an http proxy: CONNECT, the proxy's answer read by a
    // parser of its own (m_tunnel), then TLS with the service on the same connection.
    void openTunnel();
    void readTunnelAnswer();
    // moreCame: bytes followed the answer's head before the tunnel was used.
    void tunnelAnswered(bool moreCame);
    // The proxy's tunnel is open and TLS with the service not yet done.
    bool tunnelNotYetSecure() const;
    // Ends the request as the proxy's: the tunnel closed before TLS was done.
    void tunnelClosed();
    // The Proxy-Authorization header line with the proxy's credentials; empty without.
    QByteArray proxyAuthorization() const;
    void writeRequest();
    // The request itself is sent to an http proxy (plain http, in absolute form), so the
    // answer's head may be the proxy's own. Through a CONNECT tunnel, or with no proxy, it
    // is always the service's.
    bool sentToProxy() const;
    void readAvailable();
    void take(const char *data, qint64 size);
    bool followRedirect();
    void connectionEnded();
    void socketFailed(QAbstractSocket::SocketError error);
    void parserFailed(const HttpResponseParser &parser);
    // The proxy's answer to CONNECT failed (m_tunnel).
    void tunnelFailed();
    void finish(NetworkError error, const QString &detail);
    void closeConnection();

    NetworkRequest m_request;
    QUrl m_url;
    int m_redirects = 0;
    NetworkReplySettings m_settings;
    // The desktop's proxy settings asked, while their answer is awaited.
    std::shared_ptr<NetworkLookups::Pending> m_proxyLookup;
    std::unique_ptr<DebounceTimer> m_deadline;
    NetworkProxyRoute m_route;
    NetworkConnector *m_connector = nullptr;
    QTcpSocket *m_socket = nullptr;
    // The service's answer.
    std::unique_ptr<HttpResponseParser> m_parser;
    // The proxy's answer to CONNECT, while it is awaited.
    std::unique_ptr<HttpResponseParser> m_tunnel;
    // The request has reached a service elsewhere (through a proxy, or at an address that
    // is not this machine's): no redirect leads it back to this machine from then on.
    bool m_leftThisMachine = false;
    bool m_finished = false;
};
