#pragma once
#include <QNetworkProxy>
#include <QString>
#include <QUrl>

// Which proxy a request of NetworkClient goes through, as the desktop sets it.
//
// The variables decide as curl reads them: http_proxy for http, https_proxy for https,
// all_proxy for either (each also in upper case, lower case first); a value without a
// scheme is an http proxy, one without a port has port 1080. no_proxy (or NO_PROXY)
// lists hosts that go direct: "*" for all, a name for itself and the names under it
// (with or without a leading dot), an IPv4 or IPv6 address, or a network such as
// 10.0.0.0/8. Qt's own lookup on Linux (libproxy) reads these only in part (no all_proxy,
// no "*", no networks, no value without a scheme, and http_proxy for https too), so it
// is asked only when none of the variables is set, for what the desktop's settings say.
struct NetworkProxyRoute
{
    // NoProxy, HttpProxy or Socks5Proxy.
    QNetworkProxy proxy{QNetworkProxy::NoProxy};
    // A proxy was named that this client cannot use (an https:// or socks4 proxy, say):
    // the request ends rather than going direct past it.
    QString unusable;

    bool direct() const { return unusable.isEmpty() && proxy.type() == QNetworkProxy::NoProxy; }

    // The proxy's host and port for messages and logs, never its credentials.
    QString where() const;

    static NetworkProxyRoute forUrl(const QUrl &url);
    // Whether the no_proxy list names the host.
    static bool bypasses(const QByteArray &noProxy, const QString &host);
};
