#pragma once
#include <QList>
#include <QNetworkProxy>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// Which proxy a request of NetworkClient goes through, as the desktop sets it.
//
// This machine (ThisMachineHost: 127.0.0.0/8, ::1, 0.0.0.0, ::, localhost and the names
// under it) is always reached direct, as browsers and Qt reach it: no proxy, wherever it
// is set, can reach the user's own services, and the desktop's settings are not asked
// for it.
//
// Otherwise the variables decide as curl reads them: http_proxy for http (in lower case
// only), https_proxy for https and all_proxy for either (each also in upper case, lower
// case first); a value without a scheme is an http proxy, one without a port has port
// 1080. HTTP_PROXY is never read for a proxy: in a CGI program it holds the "Proxy"
// header of the request being served, which anyone can send; it still counts as a
// variable that is set, so the desktop's settings (whose libproxy may read it) are not
// asked either, and http goes direct, as with curl. no_proxy (or NO_PROXY) lists hosts
// that go direct: "*" for all, a name for itself and the names under it (with or without
// a leading dot), an IPv4 or IPv6 address, or a network such as 10.0.0.0/8. Qt's own
// lookup on Linux (libproxy) reads these only in part (no all_proxy, no "*", no
// networks, no value without a scheme, and http_proxy for https too), so it is asked
// only when none of the variables is set, for what the desktop's settings say.
// How NetworkClient asks the desktop's proxy settings for an address: Qt's lookup
// (libproxy) unless told. It may block for long (libproxy fetches and runs a PAC script
// when the desktop finds its proxy automatically), so it only ever runs on the lookups'
// own thread (NetworkLookups), never on the GUI thread.
using NetworkProxyLookup = std::function<QList<QNetworkProxy>(const QNetworkProxyQuery &)>;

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

    // Direct for this machine, else the route the variables give the address; none when
    // no variable is set, and the desktop's settings decide (fromDesktop, with what the
    // lookup answers).
    static std::optional<NetworkProxyRoute> fromVariables(const QUrl &url);
    // The first proxy of the desktop's answer that this client takes, or direct.
    static NetworkProxyRoute fromDesktop(const QList<QNetworkProxy> &proxies);
    // Whether the no_proxy list names the host.
    static bool bypasses(const QByteArray &noProxy, const QString &host);
    // Qt's lookup of the desktop's settings.
    static NetworkProxyLookup systemLookup();
};
