#include <QCoreApplication>
#include <QNetworkProxy>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "NetworkTestSupport.h"
#include "online/InAppNoticeAPIError.h"
#include "online/NetworkClient.h"
#include "online/NetworkLookups.h"
#include "online/NetworkProxy.h"
#include "support/HttpTestProxy.h"
#include "support/HttpTestServer.h"
#include "support/ManualDebounceTimer.h"
#include "support/QtTestPrinters.h"

// The proxies the desktop names: which requests go through which proxy, what a proxy's
// refusal reads as, and how the desktop's settings are asked.

namespace {

using Server = kvtest::HttpTestServer;
using nettest::BlackHoleOnIpv6;
using nettest::loopbackNames;
using nettest::ProxyVariables;
using nettest::resolvingTo;
using nettest::Sent;
using nettest::tlsFixture;
using nettest::TrustedForTheTest;

// The service's /api under a name that is not this machine's (so that a proxy may be
// asked for it): elsewhere.test over https, whose certificate the https servers here
// show, else service.kestavon.test. The proxy and loopbackNames() take both for 127.0.0.1.
QUrl elsewhere(const Server &server)
{
    QUrl url = server.url(QStringLiteral("/api"));
    url.setHost(url.scheme() == QLatin1String("https") ? QStringLiteral("elsewhere.test")
                                                       : QStringLiteral("service.kestavon.test"));
    return url;
}

// The request got the service's answer through the proxy, which saw that request line,
// or direct when `proxySaw` is empty.
void expectAnsweredThrough(const Sent &sent, const kvtest::HttpTestProxy &proxy, const QByteArray &proxySaw)
{
    EXPECT_EQ(sent.value().error, NetworkError::None) << qPrintable(sent.value().detail);
    EXPECT_EQ(sent.value().body, QByteArray(R"({"notices": []})"));
    if (proxySaw.isEmpty()) {
        EXPECT_TRUE(proxy.seen.isEmpty());
    } else {
        ASSERT_EQ(proxy.seen.size(), 1);
        EXPECT_EQ(proxy.seen[0].requestLine, proxySaw);
    }
}

// What the proxy tests share: the proxy variables (all unset but for what a test sets),
// the test proxy, a client, and a service over plain http and one over https whose
// certificate is for elsewhere.test (trusted while the test runs), asked for by names
// that are not this machine's (elsewhere()).
class NetworkProxies : public ::testing::Test
{
protected:
    ProxyVariables variables;
    NetworkClient network;
    kvtest::HttpTestProxy proxy;
    Server plain;
    const QSslCertificate elsewhereCertificate{tlsFixture("elsewhere-cert.pem")};
    const TrustedForTheTest trust{elsewhereCertificate};
    Server secure{elsewhereCertificate, QSslKey(tlsFixture("elsewhere-key.pem"), QSsl::Ec)};
};

// Keeps the warnings Qt's sockets print while it lives.
struct SocketWarnings
{
    static inline QStringList seen;
    QtMessageHandler previous;
    SocketWarnings()
    {
        seen.clear();
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type == QtWarningMsg && text.contains(QLatin1String("Socket")))
                seen.append(text);
        });
    }
    ~SocketWarnings() { qInstallMessageHandler(previous); }
};

} // namespace

TEST_F(NetworkProxies, RequestsGoThroughTheProxyTheVariablesNameForTheirScheme)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend on this machine";
    // Every name is this machine, which the proxy reaches too; the desktop's settings
    // name the proxy as well, so a request that asked them goes there.
    network.setResolver(loopbackNames());
    std::atomic<int> desktopAsked = 0;
    network.setProxyLookup([&desktopAsked, port = proxy.port()](const QNetworkProxyQuery &) {
        ++desktopAsked;   // on the lookups' thread, before the request goes on
        return QList<QNetworkProxy>{QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), port)};
    });
    plain.serveJson("/api", R"({"notices": []})");
    secure.serveJson("/api", R"({"notices": []})");
    const QByteArray at = proxy.address();
    const QByteArray bare = "127.0.0.1:" + QByteArray::number(proxy.port());
    // A service elsewhere, by its name (this machine goes direct whatever is set: see
    // ThisMachineIsReachedDirectWhateverTheProxySettingsSay).
    const QByteArray forward = "GET http://service.kestavon.test:" + QByteArray::number(plain.port()) + "/api HTTP/1.1";
    const QByteArray tunnel = "CONNECT elsewhere.test:" + QByteArray::number(secure.port()) + " HTTP/1.1";
    struct Case
    {
        const char *name;
        std::vector<std::pair<const char *, QByteArray>> variables;
        bool https;
        QByteArray proxySaw;    // empty: the request went direct
        bool desktopAsked;
    };
    const Case cases[] = {
        {"no variables: the desktop's settings", {}, false, forward, true},
        {"http_proxy, http", {{"http_proxy", at}}, false, forward, false},
        // As curl: in a CGI program HTTP_PROXY is a request's header.
        {"HTTP_PROXY is not read", {{"HTTP_PROXY", at}}, false, {}, false},
        {"HTTP_PROXY while serving a CGI request", {{"HTTP_PROXY", at}, {"REQUEST_METHOD", "GET"}}, false, {}, false},
        {"http_proxy beside HTTP_PROXY", {{"http_proxy", at}, {"HTTP_PROXY", "http://127.0.0.1:1"}}, false, forward,
         false},
        {"http_proxy without scheme", {{"http_proxy", bare}}, false, forward, false},
        {"https_proxy, https", {{"https_proxy", at}}, true, tunnel, false},
        {"HTTPS_PROXY, https", {{"HTTPS_PROXY", at}}, true, tunnel, false},
        {"https_proxy is not for http", {{"https_proxy", at}}, false, {}, false},
        {"http_proxy is not for https", {{"http_proxy", at}}, true, {}, false},
        {"all_proxy, http", {{"all_proxy", at}}, false, forward, false},
        {"ALL_PROXY, https", {{"ALL_PROXY", at}}, true, tunnel, false},
        {"no_proxy naming the host", {{"http_proxy", at}, {"no_proxy", "example.org, service.kestavon.test"}}, false,
         {}, false},
        {"NO_PROXY naming the host, https", {{"https_proxy", at}, {"NO_PROXY", "elsewhere.test"}}, true, {}, false},
        {"no_proxy naming the domain", {{"http_proxy", at}, {"no_proxy", "kestavon.test"}}, false, {}, false},
        {"no_proxy naming the domain with a dot", {{"http_proxy", at}, {"no_proxy", ".kestavon.test"}}, false, {},
         false},
        {"no_proxy *", {{"all_proxy", at}, {"no_proxy", "*"}}, false, {}, false},
        {"no_proxy naming others", {{"http_proxy", at}, {"no_proxy", "calhost,127.0.0.2,::1,von.test"}}, false,
         forward, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        variables.set(c.variables);
        proxy.seen.clear();
        desktopAsked = 0;
        const Sent sent(network, NetworkRequest::get(elsewhere(c.https ? secure : plain), 20000));
        ASSERT_TRUE(sent.wait(30000));
        expectAnsweredThrough(sent, proxy, c.proxySaw);
        EXPECT_EQ(desktopAsked > 0, c.desktopAsked);
    }
}

TEST_F(NetworkProxies, AProxyThatAsksForCredentialsEndsTheRequestWithoutShowingThem)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend on this machine";
    proxy.askForCredentials = true;
    const QByteArray withCredentials = "http://kv-user:kv-s3cret@127.0.0.1:" + QByteArray::number(proxy.port());
    struct Case
    {
        const char *name;
        const char *variable;
        QByteArray value;
        bool https;
        QByteArray authorization;   // what the proxy was shown
    };
    const Case cases[] = {
        {"http, no credentials", "http_proxy", proxy.address(), false, {}},
        {"https, no credentials", "https_proxy", proxy.address(), true, {}},
        {"http, credentials not taken", "http_proxy", withCredentials, false,
         "Basic " + QByteArray("kv-user:kv-s3cret").toBase64()},
        {"https, credentials not taken", "https_proxy", withCredentials, true,
         "Basic " + QByteArray("kv-user:kv-s3cret").toBase64()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        variables.set({{c.variable, c.value}});
        proxy.seen.clear();
        const Sent sent(network, NetworkRequest::get(elsewhere(c.https ? secure : plain), 20000));
        ASSERT_TRUE(sent.wait(30000));
        const NetworkOutcome outcome = sent.value();
        EXPECT_EQ(outcome.error, NetworkError::ProxyAuthenticationRequired) << qPrintable(outcome.detail);
        // The proxy's 407 is no answer of the service's.
        EXPECT_EQ(outcome.status, 0);
        EXPECT_TRUE(outcome.detail.contains(QStringLiteral("127.0.0.1:%1").arg(proxy.port())))
            << qPrintable(outcome.detail);
        EXPECT_FALSE(outcome.detail.contains(QStringLiteral("kv-s3cret")));
        EXPECT_FALSE(outcome.detail.contains(QStringLiteral("kv-user")));
        EXPECT_EQ(InAppNoticeAPIError::transport(outcome.error).description(), QStringLiteral("代理服务器要求身份验证。"));
        ASSERT_FALSE(proxy.seen.isEmpty());
        EXPECT_EQ(proxy.seen.last().authorization, c.authorization);
        EXPECT_TRUE(plain.requests.isEmpty());
        EXPECT_TRUE(secure.requests.isEmpty());
    }
}

// A 407 is the proxy's only when the proxy itself answered it: to a plain-http request sent
// to it, or to the CONNECT that opens a tunnel (the case above). The service's own 407,
// straight or inside a tunnel that is up, is an answer like any other, with its body.
TEST_F(NetworkProxies, AServicesOwn407IsItsAnswerNotTheProxys)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend on this machine";
    network.setResolver(loopbackNames());
    const QByteArray body = R"({"error": "sign in"})";
    plain.serveJson("/api", body, 407);
    secure.serveJson("/api", body, 407);
    struct Case
    {
        const char *name;
        std::vector<std::pair<const char *, QByteArray>> variables;
        bool https;
        bool tunnelled;
    };
    const Case cases[] = {
        {"http, no proxy", {{"no_proxy", "*"}}, false, false},
        {"https, no proxy", {{"no_proxy", "*"}}, true, false},
        {"https, inside the proxy's tunnel", {{"https_proxy", proxy.address()}}, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        variables.set(c.variables);
        proxy.seen.clear();
        const Sent sent(network, NetworkRequest::get(elsewhere(c.https ? secure : plain), 20000));
        ASSERT_TRUE(sent.wait(30000));
        const NetworkOutcome outcome = sent.value();
        EXPECT_EQ(outcome.error, NetworkError::None) << qPrintable(outcome.detail);
        EXPECT_EQ(outcome.status, 407);
        EXPECT_EQ(outcome.body, body);
        EXPECT_FALSE(outcome.succeeded());
        EXPECT_EQ(proxy.seen.size(), c.tunnelled ? 1 : 0);
    }
}

namespace {

// The desktop's proxy settings as a lookup that holds until the test lets it go (as a
// PAC script that is slow to come), then answers what the test says. Let go at the end
// whatever happened, so that no lookup is left holding the lookups' thread.
class HeldProxyLookup
{
public:
    HeldProxyLookup() = default;
    HeldProxyLookup(const HeldProxyLookup &) = delete;
    HeldProxyLookup &operator=(const HeldProxyLookup &) = delete;
    ~HeldProxyLookup() { release({}); }

    NetworkProxyLookup function() const
    {
        return [state = m_state](const QNetworkProxyQuery &query) {
            std::unique_lock lock(state->mutex);
            ++state->entered;
            state->asked = query.url();
            // Bounded only so that a build that holds the event loop here fails rather
            // than hangs: the test lets it go long before.
            state->letGo.wait_for(lock, std::chrono::seconds(20), [&] { return state->released; });
            ++state->returned;
            return state->answer;
        };
    }
    int entered() const
    {
        const std::lock_guard lock(m_state->mutex);
        return m_state->entered;
    }
    // Entered and not let go yet.
    bool holding() const
    {
        const std::lock_guard lock(m_state->mutex);
        return m_state->entered > m_state->returned;
    }
    QUrl asked() const
    {
        const std::lock_guard lock(m_state->mutex);
        return m_state->asked;
    }
    void release(const QList<QNetworkProxy> &answer)
    {
        {
            const std::lock_guard lock(m_state->mutex);
            if (!m_state->released)
                m_state->answer = answer;
            m_state->released = true;
        }
        m_state->letGo.notify_all();
    }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable letGo;
        bool released = false;
        QList<QNetworkProxy> answer;
        int entered = 0;
        int returned = 0;
        QUrl asked;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace

TEST_F(NetworkProxies, AskingTheDesktopForItsProxyNeverHoldsTheEventLoop)
{
    // No variables: the desktop's settings decide.
    network.setResolver(loopbackNames());
    plain.serveJson("/api", R"({"notices": []})");
    const QUrl url = elsewhere(plain);
    struct Case
    {
        const char *name;
        QList<QNetworkProxy> answer;
        QByteArray proxySaw;   // empty: the request went direct
    };
    const Case cases[] = {
        {"the desktop names no proxy", {QNetworkProxy(QNetworkProxy::NoProxy)}, {}},
        {"the desktop names an http proxy",
         {QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port())},
         "GET " + url.toEncoded() + " HTTP/1.1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        proxy.seen.clear();
        HeldProxyLookup lookup;
        network.setProxyLookup(lookup.function());
        const Sent sent(network, NetworkRequest::get(url, 20000));
        ASSERT_TRUE(kvtest::waitUntil([&] { return lookup.entered() == 1; }));
        EXPECT_EQ(lookup.asked(), url);
        // The event loop goes on while the desktop's answer is awaited.
        bool loopRan = false;
        QMetaObject::invokeMethod(&network, [&loopRan] { loopRan = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(kvtest::waitUntil([&] { return loopRan; }));
        EXPECT_TRUE(lookup.holding());
        EXPECT_FALSE(sent.ended());
        // The answer, when it comes, decides the route.
        lookup.release(c.answer);
        ASSERT_TRUE(sent.wait(30000));
        expectAnsweredThrough(sent, proxy, c.proxySaw);
    }
}

namespace {

// Whether the lookups' thread has come to a lookup started now, so is done with those
// before it (it takes them in turn); waits without running the event loop.
bool lookupsThreadReachedNow()
{
    auto reached = std::make_shared<std::promise<void>>();
    std::future<void> reachedFuture = reached->get_future();
    QObject receiver;
    const auto pending = NetworkLookups::askProxy(
        [reached](const QNetworkProxyQuery &) {
            reached->set_value();
            return QList<QNetworkProxy>();
        },
        QUrl(QStringLiteral("http://127.0.0.1/")), &receiver, [](const QList<QNetworkProxy> &) {});
    const bool ready = reachedFuture.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    pending->cancel();
    return ready;
}

} // namespace

TEST_F(NetworkProxies, ADesktopProxyLookupThatDoesNotComeBackEndsAtTheDeadlineAndFindsNoReplyAfter)
{
    plain.serveJson("/api", R"({"notices": []})");
    const QUrl url = elsewhere(plain);
    // What the lookup answers when it comes back at last.
    const QNetworkProxy late(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port());
    enum class Then { DeadlinePasses, ReplyDeleted, ClientDeleted, ReplyDeletedWithTheAnswerOnItsWay };
    struct Case
    {
        const char *name;
        Then then;
    };
    const Case cases[] = {
        {"the deadline passes", Then::DeadlinePasses},
        {"the caller deletes the reply", Then::ReplyDeleted},
        {"the client goes with its replies", Then::ClientDeleted},
        {"the reply is deleted with the answer on its way", Then::ReplyDeletedWithTheAnswerOnItsWay},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        proxy.seen.clear();
        auto client = std::make_unique<NetworkClient>();
        std::function<void()> deadline;
        client->setDeadlineTimers([&deadline] { return std::make_unique<kvtest::ManualTimer>(&deadline); });
        HeldProxyLookup stuck;
        client->setProxyLookup(stuck.function());
        const Sent sent(*client, NetworkRequest::get(url, 5000));
        ASSERT_TRUE(kvtest::waitUntil([&] { return stuck.entered() == 1; }));
        ASSERT_TRUE(stuck.holding());
        switch (c.then) {
        case Then::DeadlinePasses:
            ASSERT_TRUE(deadline);
            std::exchange(deadline, nullptr)();
            ASSERT_TRUE(sent.wait(10000));
            EXPECT_EQ(sent.value().error, NetworkError::TimedOut);
            EXPECT_TRUE(sent.value().detail.contains(QStringLiteral("proxy"))) << qPrintable(sent.value().detail);
            ASSERT_TRUE(kvtest::waitUntil([&] { return sent.reply.isNull(); }));
            break;
        case Then::ReplyDeleted:
            delete sent.reply.data();
            break;
        case Then::ClientDeleted:
            client.reset();
            EXPECT_TRUE(sent.reply.isNull());
            break;
        case Then::ReplyDeletedWithTheAnswerOnItsWay:
            // The answer is handed over, not yet taken from the event loop, when the
            // reply goes.
            stuck.release({late});
            ASSERT_TRUE(lookupsThreadReachedNow());
            delete sent.reply.data();
            break;
        }
        // The lookup comes back late, naming a proxy: the reply it was for is gone, and
        // whatever its thread left for the event loop finds nothing gone.
        stuck.release({late});
        ASSERT_TRUE(lookupsThreadReachedNow());
        QCoreApplication::processEvents();
        EXPECT_TRUE(proxy.seen.isEmpty());
        EXPECT_TRUE(plain.requests.isEmpty());
        if (c.then != Then::DeadlinePasses) {
            EXPECT_FALSE(sent.ended());
        }
    }
}


namespace {

// A route in a word: "desktop" (none: the desktop's settings decide), "direct",
// "unusable", or the proxy's kind and place ("http 127.0.0.1:3128").
std::string routeWord(const std::optional<NetworkProxyRoute> &route)
{
    if (!route)
        return "desktop";
    if (!route->unusable.isEmpty())
        return "unusable";
    if (route->direct())
        return "direct";
    const char *kind = route->proxy.type() == QNetworkProxy::HttpProxy ? "http " : "socks5 ";
    return kind + route->where().toStdString();
}

} // namespace

// Which route the variables give an address, for addresses no test contacts.
TEST(NetworkProxyRoutes, TheVariablesChooseTheRouteAsCurlReadsThem)
{
    ProxyVariables variables;
    const QByteArray proxy = "http://127.0.0.1:3128";
    const std::string through = "http 127.0.0.1:3128";
    struct Case
    {
        const char *name;
        std::vector<std::pair<const char *, QByteArray>> variables;
        const char *url;
        std::string route;
    };
    const Case cases[] = {
        {"no variables, elsewhere", {}, "http://192.0.2.7/", "desktop"},
        {"http_proxy, elsewhere", {{"http_proxy", proxy}}, "http://192.0.2.7/", through},
        {"a name that only begins like localhost", {{"http_proxy", proxy}}, "http://localhost.kestavon.test/", through},
        // This machine goes direct, and the desktop is not asked for it.
        {"no variables, 127.0.0.1", {}, "http://127.0.0.1:4000/", "direct"},
        {"http_proxy, 127.0.0.1", {{"http_proxy", proxy}}, "http://127.0.0.1:4000/", "direct"},
        {"http_proxy, 127.5.6.7", {{"http_proxy", proxy}}, "http://127.5.6.7/", "direct"},
        {"http_proxy, 127.1 as browsers read it", {{"http_proxy", proxy}}, "http://127.1/", "direct"},
        // An address with a final dot is that address (a proxy would look it up as a name).
        {"http_proxy, 127.0.0.1.", {{"http_proxy", proxy}}, "http://127.0.0.1./", "direct"},
        {"all_proxy, 127.1.", {{"all_proxy", proxy}}, "https://127.1./", "direct"},
        {"http_proxy, 0x7f.1.", {{"http_proxy", proxy}}, "http://0x7f.1./", "direct"},
        {"no variables, 127.0.0.1.", {}, "http://127.0.0.1.:4000/", "direct"},
        {"http_proxy, another address with a final dot", {{"http_proxy", proxy}}, "http://192.0.2.7./", through},
        {"http_proxy, a name that only begins like 127.0.0.1", {{"http_proxy", proxy}}, "http://127.0.0.1.kestavon.test/",
         through},
        {"all_proxy, ::1 with a zone", {{"all_proxy", proxy}}, "http://[::1%25lo]/", "direct"},
        {"all_proxy, ::1", {{"all_proxy", proxy}}, "http://[::1]:4000/", "direct"},
        {"all_proxy, IPv4 loopback as IPv6", {{"all_proxy", proxy}}, "https://[::ffff:127.0.0.1]/", "direct"},
        {"https_proxy, localhost", {{"https_proxy", proxy}}, "https://localhost/", "direct"},
        {"http_proxy, LOCALHOST.", {{"http_proxy", proxy}}, "http://LOCALHOST./", "direct"},
        {"http_proxy, a name under localhost", {{"http_proxy", proxy}}, "http://notices.localhost:4000/", "direct"},
        {"a SOCKS proxy, 127.0.0.1", {{"all_proxy", "socks5://127.0.0.1:1080"}}, "https://127.0.0.1/", "direct"},
        // The unspecified addresses reach this machine (Linux connects them to loopback).
        {"http_proxy, 0.0.0.0", {{"http_proxy", proxy}}, "http://0.0.0.0:4000/", "direct"},
        {"http_proxy, 0 as browsers read it", {{"http_proxy", proxy}}, "http://0/", "direct"},
        {"all_proxy, ::", {{"all_proxy", proxy}}, "https://[::]:4000/", "direct"},
        {"all_proxy, 0.0.0.0 as IPv6", {{"all_proxy", proxy}}, "http://[::ffff:0.0.0.0]/", "direct"},
        {"no variables, ::", {}, "http://[::]:4000/", "direct"},
        {"http_proxy, another address of 0.0.0.0/8", {{"http_proxy", proxy}}, "http://0.0.0.7/", through},
        // no_proxy by address and network.
        {"no_proxy naming the address", {{"http_proxy", proxy}, {"no_proxy", "example.org, 192.0.2.7"}},
         "http://192.0.2.7/", "direct"},
        {"NO_PROXY naming the IPv6 address, https", {{"https_proxy", proxy}, {"NO_PROXY", "[2001:db8::7]"}},
         "https://[2001:db8::7]/", "direct"},
        {"no_proxy naming the network", {{"http_proxy", proxy}, {"no_proxy", "192.0.2.0/24"}}, "http://192.0.2.7/",
         "direct"},
        {"no_proxy naming another network", {{"http_proxy", proxy}, {"no_proxy", "198.51.100.0/24"}},
         "http://192.0.2.7/", through},
        // HTTP_PROXY names no proxy, and the desktop (whose libproxy may read it) is not asked.
        {"HTTP_PROXY", {{"HTTP_PROXY", proxy}}, "http://192.0.2.7/", "direct"},
        {"HTTP_PROXY while serving a CGI request", {{"HTTP_PROXY", proxy}, {"REQUEST_METHOD", "POST"}},
         "http://192.0.2.7/", "direct"},
        {"HTTP_PROXY, https", {{"HTTP_PROXY", proxy}}, "https://192.0.2.7/", "direct"},
        {"http_proxy beside HTTP_PROXY", {{"http_proxy", proxy}, {"HTTP_PROXY", "http://192.0.2.1:1"}},
         "http://192.0.2.7/", through},
        {"HTTPS_PROXY, https", {{"HTTPS_PROXY", proxy}}, "https://192.0.2.7/", through},
        {"ALL_PROXY, http", {{"ALL_PROXY", proxy}}, "http://192.0.2.7/", through},
        {"an https proxy", {{"https_proxy", "https://192.0.2.1:443"}}, "https://192.0.2.7/", "unusable"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        variables.set(c.variables);
        EXPECT_EQ(routeWord(NetworkProxyRoute::fromVariables(QUrl(QString::fromLatin1(c.url)))), c.route);
    }
}

TEST_F(NetworkProxies, ThisMachineIsReachedDirectWhateverTheProxySettingsSay)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend on this machine";
    // No name is looked up: an address stands for itself and localhost names for this
    // machine.
    QStringList looked;
    network.setResolver(resolvingTo({}, &looked));
    std::atomic<int> desktopAsked = 0;
    network.setProxyLookup([&desktopAsked, port = proxy.port()](const QNetworkProxyQuery &) {
        ++desktopAsked;
        return QList<QNetworkProxy>{QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), port)};
    });
    Server v6(QHostAddress(QHostAddress::LocalHostIPv6));
    const QSslCertificate loopbackCertificate(tlsFixture("loopback-cert.pem"));
    const TrustedForTheTest trustLoopback(loopbackCertificate);
    Server loopbackSecure(loopbackCertificate, QSslKey(tlsFixture("loopback-key.pem"), QSsl::Ec));
    for (Server *s : {&plain, &v6, &loopbackSecure})
        s->serveJson("/api", R"({"notices": []})");
    const QByteArray at = proxy.address();
    const std::vector<std::pair<const char *, QByteArray>> everyVariable = {
        {"http_proxy", at}, {"https_proxy", at}, {"all_proxy", at}};
    auto named = [this](const char *host) {
        QUrl url = plain.url(QStringLiteral("/api"));
        url.setHost(QLatin1String(host));
        return url;
    };
    struct Case
    {
        const char *name;
        std::vector<std::pair<const char *, QByteArray>> variables;   // none: the desktop names the proxy
        QUrl url;
    };
    std::vector<Case> cases = {
        {"127.0.0.1", everyVariable, plain.url(QStringLiteral("/api"))},
        {"localhost", everyVariable, named("localhost")},
        {"a name under localhost", everyVariable, named("notices.localhost")},
        {"https to 127.0.0.1", everyVariable, loopbackSecure.url(QStringLiteral("/api"))},
        {"127.0.0.1, the desktop naming a proxy", {}, plain.url(QStringLiteral("/api"))},
        {"localhost, the desktop naming a proxy", {}, named("localhost")},
        {"0.0.0.0", everyVariable, named("0.0.0.0")},
        {"0.0.0.0 as IPv6", everyVariable, named("::ffff:0.0.0.0")},
        {"0.0.0.0, the desktop naming a proxy", {}, named("0.0.0.0")},
        {"127.0.0.1.", everyVariable, named("127.0.0.1.")},
        {"127.1., the desktop naming a proxy", {}, named("127.1.")},
    };
    if (v6.isListening()) {
        QUrl unspecified = v6.url(QStringLiteral("/api"));
        unspecified.setHost(QStringLiteral("::"));
        cases.push_back({"::1", everyVariable, v6.url(QStringLiteral("/api"))});
        cases.push_back({"::", everyVariable, unspecified});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        variables.set(c.variables);
        proxy.seen.clear();
        desktopAsked = 0;
        const Sent sent(network, NetworkRequest::get(c.url, 20000));
        ASSERT_TRUE(sent.wait(30000));
        expectAnsweredThrough(sent, proxy, {});
        EXPECT_EQ(desktopAsked, 0);
    }
    EXPECT_TRUE(looked.isEmpty()) << qPrintable(looked.join(QLatin1Char(' ')));
}

TEST_F(NetworkProxies, ARedirectFromElsewhereNeverLeadsToThisMachine)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend on this machine";
    // The first service is elsewhere: reached through the proxy (which takes every name
    // for 127.0.0.1, where the test's services are). Its redirect to this machine, by
    // any of its addresses, by name or by a name that resolves to it, is not followed,
    // and nothing reaches the services of this machine: a name that resolves to it is
    // refused before a connection is opened.
    network.setResolver(loopbackNames());
    Server &remote = plain;
    Server &elsewhereSecure = secure;
    Server local;
    Server v6(QHostAddress(QHostAddress::LocalHostIPv6));
    const QSslCertificate loopbackCertificate(tlsFixture("loopback-cert.pem"));
    const TrustedForTheTest trustLoopback(loopbackCertificate);
    Server localSecure(loopbackCertificate, QSslKey(tlsFixture("loopback-key.pem"), QSsl::Ec));
    Server::Response landed;
    landed.body = "landed";
    for (Server *s : {&local, &v6, &localSecure, &elsewhereSecure})
        s->serve("/landing", landed);
    const QByteArray localPort = QByteArray::number(local.port());
    const QByteArray securePort = QByteArray::number(localSecure.port());
    // Where a redirect to this machine would land when it was not refused.
    nettest::ConnectionCounter counted;
    const QByteArray countedPort = QByteArray::number(counted.port());
    // A name of 199 characters, longer than a detail shows.
    const QByteArray longName = QByteArray(61, 'r') + '.' + QByteArray(61, 'e') + '.' + QByteArray(61, 'b')
                                + ".kestavon.test";
    struct Case
    {
        const char *name;
        QByteArray location;
        std::vector<std::pair<const char *, QByteArray>> variables;
        NetworkError error;
        bool proxyRefusesTunnels = false;
    };
    const auto viaProxy = std::vector<std::pair<const char *, QByteArray>>{{"all_proxy", proxy.address()}};
    std::vector<Case> cases = {
        {"to 127.0.0.1", "http://127.0.0.1:" + localPort + "/landing", viaProxy, NetworkError::BadRedirect},
        {"to localhost", "http://localhost:" + localPort + "/landing", viaProxy, NetworkError::BadRedirect},
        {"to https on 127.0.0.1", "https://127.0.0.1:" + securePort + "/landing", viaProxy, NetworkError::BadRedirect},
        {"to https on 0.0.0.0", "https://0.0.0.0:" + countedPort + "/landing", viaProxy, NetworkError::BadRedirect},
        {"to https on 0.0.0.0 as IPv6", "https://[::ffff:0.0.0.0]:" + countedPort + "/landing", viaProxy,
         NetworkError::BadRedirect},
        {"to https on 127.0.0.1.", "https://127.0.0.1.:" + countedPort + "/landing", viaProxy,
         NetworkError::BadRedirect},
        {"to https on 127.1.", "https://127.1.:" + countedPort + "/landing", viaProxy, NetworkError::BadRedirect},
        // A name (not this machine's by its look) that goes direct and resolves here.
        {"to a name that resolves to this machine", "https://rebound.kestavon.test:" + countedPort + "/landing",
         {{"all_proxy", proxy.address()}, {"no_proxy", "rebound.kestavon.test"}}, NetworkError::BadRedirect},
        // A detail names a host of the redirect's no further than an excerpt.
        {"to a long name that resolves to this machine", "https://" + longName + ':' + countedPort + "/landing",
         {{"all_proxy", proxy.address()}, {"no_proxy", longName}}, NetworkError::BadRedirect},
        {"to a long name elsewhere, which the proxy refuses",
         "https://" + longName + ':' + QByteArray::number(elsewhereSecure.port()) + "/landing", viaProxy,
         NetworkError::ConnectionRefused, true},
        // Elsewhere to elsewhere is followed, through the proxy again.
        {"to another service elsewhere",
         "https://elsewhere.test:" + QByteArray::number(elsewhereSecure.port()) + "/landing", viaProxy,
         NetworkError::None},
    };
    if (v6.isListening()) {
        cases.push_back({"to ::1", "http://[::1]:" + QByteArray::number(v6.port()) + "/landing", viaProxy,
                         NetworkError::BadRedirect});
        cases.push_back({"to https on ::", "https://[::]:" + QByteArray::number(v6.port()) + "/landing", viaProxy,
                         NetworkError::BadRedirect});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        variables.set(c.variables);
        Server::Response redirect;
        redirect.status = 302;
        redirect.location = c.location;
        remote.serve("/start", redirect);
        proxy.connectAnswer = c.proxyRefusesTunnels ? kvtest::HttpTestProxy::ConnectAnswer::Refuse
                                                    : kvtest::HttpTestProxy::ConnectAnswer::OpenTunnel;
        for (Server *s : {&local, &v6, &localSecure, &elsewhereSecure})
            s->requests.clear();
        QUrl start = remote.url(QStringLiteral("/start"));
        start.setHost(QStringLiteral("service.kestavon.test"));
        const Sent sent(network, NetworkRequest::get(start, 20000));
        ASSERT_TRUE(sent.wait(30000));
        const QString detail = sent.value().detail;
        EXPECT_EQ(sent.value().error, c.error) << qPrintable(detail);
        EXPECT_LT(detail.size(), 200) << qPrintable(detail);
        EXPECT_TRUE(std::all_of(detail.begin(), detail.end(),
                                [](QChar ch) { return ch.unicode() >= 0x20 && ch.unicode() < 0x7f; }))
            << qPrintable(detail);
        EXPECT_TRUE(local.requests.isEmpty());
        EXPECT_TRUE(v6.requests.isEmpty());
        EXPECT_TRUE(localSecure.requests.isEmpty());
        EXPECT_EQ(counted.openedSinceAsked(), 0);
        if (c.error == NetworkError::None) {
            EXPECT_EQ(sent.value().body, QByteArray("landed"));
            EXPECT_EQ(elsewhereSecure.requests.size(), 1);
        }
    }
}

TEST_F(NetworkProxies, AProxysAnswerToConnectIsReadUnderABoundOfItsOwnAndTheDeadline)
{
    // An https request through an http proxy (a café's, named by the desktop's
    // settings): whatever the proxy answers to CONNECT, the request ends on the bound of
    // a proxy's answer (far below a service's; past it the answer is one the client does
    // not read, never a service's answer too large) or on its deadline, the client reads
    // no more than the bound and what the sockets hold on the way, and the connection to
    // the proxy is closed. Nothing reaches the service, and the detail holds no more of
    // the proxy's bytes than a short printable excerpt.
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend on this machine";
    constexpr qint64 limit = NetworkReply::ProxyAnswerHeadBytes;
    constexpr qint64 slack = 24 * 1024 * 1024;
    using Answer = kvtest::HttpTestProxy::ConnectAnswer;
    kvtest::ManualTimers deadlines;
    network.setDeadlineTimers(deadlines.factory());
    secure.serveJson("/api", R"({"notices": []})");
    variables.set({{"https_proxy", proxy.address()}});
    struct Case
    {
        const char *name;
        Answer answer;
        NetworkError error;
        bool endless;       // the proxy goes on for as long as the client takes it
        bool proxyCloses;   // the proxy closes the connection itself
    };
    const Case cases[] = {
        {"a header line without end", Answer::EndlessHeaderLine, NetworkError::InvalidResponse, true, false},
        {"short header lines without end", Answer::EndlessHeaderLines, NetworkError::InvalidResponse, true, false},
        {"a header that trickles", Answer::TricklingHeader, NetworkError::TimedOut, false, false},
        {"a refusal", Answer::Refuse, NetworkError::ConnectionRefused, false, true},
        {"more than its answer", Answer::MoreThanItsAnswer, NetworkError::InvalidResponse, false, false},
        // Within a service's bound, far past a proxy's.
        {"a whole answer of 1 MiB", Answer::LongAnswerThenClosed, NetworkError::InvalidResponse, false, true},
        {"a header name of control bytes", Answer::UnreadableHeaderName, NetworkError::InvalidResponse, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        proxy.connectAnswer = c.answer;
        proxy.seen.clear();
        deadlines.fire = nullptr;
        const qint64 sentBefore = proxy.answerBytesSent();
        const int closedBefore = proxy.closedByClient();
        const Sent sent(network, NetworkRequest::get(elsewhere(secure), 60000));
        // Until the request ends, or the proxy has handed out far more than the bound
        // (a client that reads on without one), or a trickle has begun.
        ASSERT_TRUE(kvtest::waitUntil([&] {
            const qint64 handedOut = proxy.answerBytesSent() - sentBefore;
            return sent.ended() || handedOut > limit + slack
                   || (c.answer == Answer::TricklingHeader && handedOut > 0);
        }, 60000));
        if (!sent.ended()) {
            // The deadline passes.
            ASSERT_TRUE(deadlines.fire);
            std::exchange(deadlines.fire, nullptr)();
            ASSERT_TRUE(sent.wait(10000));
        }
        const NetworkOutcome outcome = sent.value();
        EXPECT_EQ(outcome.error, c.error) << qPrintable(outcome.detail);
        EXPECT_TRUE(outcome.detail.contains(QStringLiteral("127.0.0.1:%1").arg(proxy.port()))) << qPrintable(outcome.detail);
        // The proxy's answer is no answer of the service's.
        EXPECT_EQ(outcome.status, 0);
        EXPECT_TRUE(outcome.body.isEmpty());
        const qint64 handedOut = proxy.answerBytesSent() - sentBefore;
        EXPECT_LT(handedOut, limit + slack);
        if (c.endless) {
            EXPECT_GT(handedOut, limit);
        }
        EXPECT_LT(outcome.detail.size(), 200) << qPrintable(outcome.detail);
        EXPECT_TRUE(std::all_of(outcome.detail.begin(), outcome.detail.end(),
                                [](QChar ch) { return ch.unicode() >= 0x20 && ch.unicode() < 0x7f; }))
            << qPrintable(outcome.detail);
        ASSERT_EQ(proxy.seen.size(), 1);
        EXPECT_EQ(proxy.seen[0].requestLine, "CONNECT elsewhere.test:" + QByteArray::number(secure.port()) + " HTTP/1.1");
        EXPECT_TRUE(secure.requests.isEmpty());
        if (!c.proxyCloses) {
            EXPECT_TRUE(kvtest::waitUntil([&] { return proxy.closedByClient() == closedBefore + 1; }));
        }
    }
}

TEST_F(NetworkProxies, AProxyThatClosesItsTunnelBeforeTheSecureConnectionIsNamedForIt)
{
    // The proxy says the tunnel is open, then closes it, at once or while TLS with the
    // service is begun: no answer of the service's was cut short. The request ends
    // naming the proxy, with no status, and no socket is asked for TLS once it is closed.
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend on this machine";
    using Answer = kvtest::HttpTestProxy::ConnectAnswer;
    secure.serveJson("/api", R"({"notices": []})");
    variables.set({{"https_proxy", proxy.address()}});
    const SocketWarnings warnings;
    const QString expected = QStringLiteral("the proxy 127.0.0.1:%1 closed the tunnel to elsewhere.test:%2 before the "
                                            "secure connection was made")
                                 .arg(proxy.port())
                                 .arg(secure.port());
    for (const Answer answer : {Answer::ClosedAfterItsAnswer, Answer::ClosedInTheHandshake}) {
        SCOPED_TRACE(answer == Answer::ClosedAfterItsAnswer ? "closed after its answer" : "closed in the handshake");
        proxy.connectAnswer = answer;
        proxy.seen.clear();
        const Sent sent(network, NetworkRequest::get(elsewhere(secure), 60000));
        ASSERT_TRUE(sent.wait(30000));
        const NetworkOutcome outcome = sent.value();
        EXPECT_EQ(outcome.error, NetworkError::ConnectionClosed);
        EXPECT_EQ(outcome.detail, expected);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_TRUE(outcome.body.isEmpty());
        ASSERT_EQ(proxy.seen.size(), 1);
        EXPECT_TRUE(secure.requests.isEmpty());
    }
    EXPECT_TRUE(SocketWarnings::seen.isEmpty()) << qPrintable(SocketWarnings::seen.join(QLatin1Char('\n')));
}

TEST_F(NetworkProxies, AProxysAddressThatDropsPacketsHandsOverToItsNextAfterAQuarterSecond)
{
    // The proxy by its name, whose first address (IPv6) drops packets: it is tried as
    // any other name's addresses, the next one after 250 ms, for plain http sent to it
    // and for https through its tunnel alike.
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend on this machine";
    const BlackHoleOnIpv6 blackHole(proxy.port());
    if (!blackHole.ready())
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    QStringList looked;
    network.setResolver(resolvingTo({QHostAddress(QHostAddress::LocalHostIPv6), QHostAddress(QHostAddress::LocalHost)},
                                    &looked));
    kvtest::ManualTimers attempts;
    network.setAttemptTimers(attempts.factory());
    plain.serveJson("/api", R"({"notices": []})");
    secure.serveJson("/api", R"({"notices": []})");
    variables.set({{"all_proxy", "http://proxy.kestavon.test:" + QByteArray::number(proxy.port())}});
    for (Server *server : {&plain, &secure}) {
        const QUrl url = elsewhere(*server);
        SCOPED_TRACE(url.scheme().toStdString());
        proxy.seen.clear();
        looked.clear();
        attempts.fire = nullptr;
        const Sent sent(network, NetworkRequest::get(url, 20000));
        // The first address holds its attempt; the next one is due in 250 ms.
        ASSERT_TRUE(kvtest::waitUntil([&] { return bool(attempts.fire) || sent.ended(); }));
        ASSERT_FALSE(sent.ended()) << qPrintable(sent.value().detail);
        EXPECT_EQ(attempts.last->lastDelay, std::chrono::milliseconds(250));
        EXPECT_TRUE(proxy.seen.isEmpty());
        std::exchange(attempts.fire, nullptr)();
        ASSERT_TRUE(sent.wait(20000));
        EXPECT_EQ(sent.value().error, NetworkError::None) << qPrintable(sent.value().detail);
        EXPECT_EQ(sent.value().body, QByteArray(R"({"notices": []})"));
        EXPECT_EQ(looked, QStringList{QStringLiteral("proxy.kestavon.test")});
        EXPECT_EQ(proxy.seen.size(), 1);
    }
}
