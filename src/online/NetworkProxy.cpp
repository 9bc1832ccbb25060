/*
 * Decides how a URL is reached: direct, through an http or SOCKS 5 proxy, or not at all because
 * the proxy named cannot be used. NetworkReply asks fromVariables() first; a direct route from it
 * is a final answer, while an empty optional means the variables say nothing and the desktop's
 * lookup must run, its list going to fromDesktop(). No route is kept here: the environment is read
 * anew on each call, so each redirect gets a decision of its own.
 */
#include "online/NetworkProxy.h"

#include <QHostAddress>
#include <QNetworkProxyFactory>

#include "online/ThisMachineHost.h"

namespace {

// Every variable whose presence means the variables decide (HTTP_PROXY among them,
// though it never names a proxy here: see NetworkProxy.h).
constexpr const char *ProxyVariableNames[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                              "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

// The lower-case variable, else the upper-case one when there is one to read.
QByteArray proxyVariable(const char *lower, const char *upper)
{
    // A value of blanks counts as unset, so an empty https_proxy lets HTTPS_PROXY through.
    QByteArray value = qgetenv(lower).trimmed();
    if (value.isEmpty() && upper)
        value = qgetenv(upper).trimmed();
    return value;
}

// The proxy a variable's value names.
NetworkProxyRoute routeFromValue(const QByteArray &value)
{
    QString text = QString::fromLocal8Bit(value);
    // Without this, QUrl would take the host in "proxy:3128" for a scheme.
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("http://"));
    const QUrl url(text);
    NetworkProxyRoute route;
    const QString scheme = url.scheme().toLower();
    QNetworkProxy::ProxyType type = QNetworkProxy::DefaultProxy;
    if (scheme == QLatin1String("http"))
        type = QNetworkProxy::HttpProxy;
    else if (scheme == QLatin1String("socks5") || scheme == QLatin1String("socks5h"))
        type = QNetworkProxy::Socks5Proxy;
    if (!url.isValid() || url.host().isEmpty() || type == QNetworkProxy::DefaultProxy) {
        // Named by its scheme and host only: its credentials stay out of every message.
        route.unusable = QStringLiteral("a proxy this program cannot use: %1://%2")
                             .arg(url.scheme(), url.host());
        return route;
    }
    route.proxy = QNetworkProxy(type, url.host(), quint16(url.port(1080)), url.userName(QUrl::FullyDecoded),
                                url.password(QUrl::FullyDecoded));
    return route;
}

bool namesHost(QByteArray entry, const QString &host, const QHostAddress &hostAddress)
{
    entry = entry.trimmed().toLower();
    if (entry.isEmpty())
        return false;
    if (entry == "*")
        return true;
    if (!hostAddress.isNull()) {
        QString text = QString::fromLatin1(entry);
        if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')))
            text = text.mid(1, text.size() - 2);
        if (text.contains(QLatin1Char('/'))) {
            const auto subnet = QHostAddress::parseSubnet(text);
            return subnet.second >= 0 && hostAddress.isInSubnet(subnet);
        }
        const QHostAddress address(text);
        return !address.isNull() && address.isEqual(hostAddress, QHostAddress::StrictConversion);
    }
    // Both "*.example.org" and ".example.org" become "example.org", which therefore matches the
    // bare name too.
    while (entry.startsWith('*') || entry.startsWith('.'))
        entry.remove(0, 1);
    if (entry.endsWith('.'))
        entry.chop(1);
    if (entry.isEmpty())
        return false;
    QString name = host.toLower();
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    const QString suffix = QString::fromLatin1(entry);
    return name == suffix || name.endsWith(QLatin1Char('.') + suffix);
}

} // namespace

QString NetworkProxyRoute::where() const
{
    if (!unusable.isEmpty())
        return unusable;
    QString host = proxy.hostName();
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    return QStringLiteral("%1:%2").arg(host).arg(proxy.port());
}

bool NetworkProxyRoute::bypasses(const QByteArray &noProxy, const QString &host)
{
    const QHostAddress hostAddress(host);
    for (const QByteArray &entry : noProxy.split(',')) {
        // Blanks separate entries as commas do; empty pieces, as from "a,,b", match nothing.
        for (const QByteArray &word : entry.simplified().split(' ')) {
            if (namesHost(word, host, hostAddress))
                return true;
        }
    }
    return false;
}

std::optional<NetworkProxyRoute> NetworkProxyRoute::fromVariables(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // Checked before a proxy value is read, so a host listed here goes direct even when the proxy
    // named is unusable.
    if (isThisMachineHost(url.host()) || bypasses(proxyVariable("no_proxy", "NO_PROXY"), url.host()))
        return NetworkProxyRoute{};
    QByteArray value = scheme == QLatin1String("https") ? proxyVariable("https_proxy", "HTTPS_PROXY")
                                                        : proxyVariable("http_proxy", nullptr);
    // Only an empty value falls back: an https_proxy that cannot be used ends the request,
    // whatever all_proxy holds.
    if (value.isEmpty())
        value = proxyVariable("all_proxy", "ALL_PROXY");
    if (!value.isEmpty())
        return routeFromValue(value);
    // With only https_proxy set, an http address gets here and goes direct.
    for (const char *name : ProxyVariableNames) {
        if (!qgetenv(name).trimmed().isEmpty())
            return NetworkProxyRoute{};   // the variables are set, and name no proxy for this scheme
    }
    return std::nullopt;
}

NetworkProxyRoute NetworkProxyRoute::fromDesktop(const QList<QNetworkProxy> &proxies)
{
    // List order decides: a NoProxy entry ahead of a SOCKS one means direct, and types not handled
    // here are passed over.
    for (const QNetworkProxy &proxy : proxies) {
        if (proxy.type() == QNetworkProxy::NoProxy)
            return {};
        if (proxy.type() == QNetworkProxy::HttpProxy || proxy.type() == QNetworkProxy::Socks5Proxy) {
            NetworkProxyRoute route;
            route.proxy = proxy;
            return route;
        }
    }
    return {};
}

NetworkProxyLookup NetworkProxyRoute::systemLookup()
{
    return [](const QNetworkProxyQuery &query) { return QNetworkProxyFactory::systemProxyForQuery(query); };
}
