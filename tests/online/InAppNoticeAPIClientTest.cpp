#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "EndlessNoticeService.h"
#include "NetworkTestSupport.h"
#include "NoticeFixtures.h"
#include "online/InAppNoticeAPIClient.h"
#include "online/NetworkClient.h"
#include "support/HttpTestProxy.h"
#include "support/HttpTestServer.h"

namespace {

using Server = kvtest::HttpTestServer;

class InAppNoticeRequests : public ::testing::Test
{
protected:
    Server server;
    NetworkClient network;
    QObject context;

    InAppNoticeAPIClient client(int timeoutMs = 5000)
    {
        // The base URL carries a path that every request must drop.
        return InAppNoticeAPIClient(server.url(QStringLiteral("/some/base")), network, timeoutMs);
    }

    InAppNoticeAPIClient::LatestResult latest(const InAppNoticeAPIClient &c)
    {
        std::optional<InAppNoticeAPIClient::LatestResult> out;
        c.fetchLatest(&context, [&](InAppNoticeAPIClient::LatestResult r) { out.emplace(std::move(r)); });
        EXPECT_FALSE(out.has_value()) << "answered inside the call";
        EXPECT_TRUE(kvtest::waitUntil([&] { return out.has_value(); }));
        return out.value_or(InAppNoticeAPIError::invalidResponse());
    }

    InAppNoticeAPIClient::HistoryResult history(const InAppNoticeAPIClient &c)
    {
        std::optional<InAppNoticeAPIClient::HistoryResult> out;
        c.fetchHistory(&context, [&](InAppNoticeAPIClient::HistoryResult r) { out.emplace(std::move(r)); });
        EXPECT_TRUE(kvtest::waitUntil([&] { return out.has_value(); }));
        return out.value_or(InAppNoticeAPIError::invalidResponse());
    }
};

} // namespace

TEST_F(InAppNoticeRequests, FetchesLatestAndHistoryWithPlainGets)
{
    server.serveJson("/api/notices/latest", noticefix::latest(noticefix::notice("n1")));
    server.serveJson("/api/notices", noticefix::history({noticefix::update("u2", "2.0", "7"), noticefix::notice("n1")}));
    const auto c = client();
    const auto l = latest(c);
    ASSERT_TRUE(l.ok());
    EXPECT_EQ(l.value().notice->id, QStringLiteral("n1"));
    const auto h = history(c);
    ASSERT_TRUE(h.ok());
    ASSERT_EQ(h.value().notices.size(), 2);
    EXPECT_EQ(h.value().notices.at(0).id, QStringLiteral("u2"));

    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_EQ(server.requests.at(0).method, QByteArray("GET"));
    EXPECT_EQ(server.requests.at(0).path, QStringLiteral("/api/notices/latest"));
    EXPECT_EQ(server.requests.at(1).path, QStringLiteral("/api/notices"));
    EXPECT_TRUE(server.requests.at(1).body.isEmpty());
}

TEST_F(InAppNoticeRequests, ServiceFailuresReadAsUserMessages)
{
    struct Case
    {
        int status;
        QByteArray body;
        InAppNoticeAPIError::Kind kind;
        const char *description;
    } cases[] = {
        {404, "not here", InAppNoticeAPIError::Kind::ServerMessage, "请求失败（404）"},
        {503, R"({"notices": []})", InAppNoticeAPIError::Kind::ServerMessage, "请求失败（503）"},
        {302, "", InAppNoticeAPIError::Kind::ServerMessage, "请求失败（302）"},
        {200, "<html>oops</html>", InAppNoticeAPIError::Kind::Decoding, "未能读取数据，因为它的格式不正确。"},
        {200, "{}", InAppNoticeAPIError::Kind::Decoding, "未能读取数据，因为它的格式不正确。"},
        {200, "", InAppNoticeAPIError::Kind::Decoding, "未能读取数据，因为它的格式不正确。"},
        {200, R"({"notices": [{"id": 1}]})", InAppNoticeAPIError::Kind::Decoding,
         "未能读取数据，因为它的格式不正确。"},
    };
    const auto c = client();
    for (const Case &cs : cases) {
        server.serveJson("/api/notices", cs.body, cs.status);
        const auto h = history(c);
        ASSERT_FALSE(h.ok()) << cs.status;
        EXPECT_EQ(h.error().kind(), cs.kind) << cs.status << " " << cs.body.toStdString();
        EXPECT_EQ(h.error().description(), QString::fromUtf8(cs.description));
        if (cs.kind == InAppNoticeAPIError::Kind::ServerMessage) {
            EXPECT_EQ(h.error().statusCode(), cs.status);
        }
    }
}

TEST_F(InAppNoticeRequests, SlowAnswersArriveAndSilentServicesTimeOut)
{
    Server::Response slow;
    slow.body = noticefix::latest(noticefix::notice("late"));
    slow.delayMs = 200;
    server.serve("/api/notices/latest", slow);
    const auto l = latest(client(5000));
    ASSERT_TRUE(l.ok());
    EXPECT_EQ(l.value().notice->id, QStringLiteral("late"));

    // A service that accepts the request and never answers: the injected short silence
    // limit ends the request with the time-out text.
    Server::Response never;
    never.neverAnswer = true;
    server.serve("/api/notices", never);
    const auto h = history(client(150));
    ASSERT_FALSE(h.ok());
    EXPECT_EQ(h.error().kind(), InAppNoticeAPIError::Kind::Transport);
    EXPECT_EQ(h.error().description(), QStringLiteral("请求超时。"));
}

TEST_F(InAppNoticeRequests, NoServiceAndUnusableAddresses)
{
    // Nothing listens on the port of a closed server.
    quint16 closedPort = 0;
    {
        Server gone;
        closedPort = gone.port();
    }
    const InAppNoticeAPIClient absent(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort)), network);
    const auto h = history(absent);
    ASSERT_FALSE(h.ok());
    EXPECT_EQ(h.error().kind(), InAppNoticeAPIError::Kind::Transport);
    EXPECT_EQ(h.error().description(), QStringLiteral("未能连接到服务器。"));

    for (const char *address : {"localhost:8787", "http://notices.example.test", "file:///etc"}) {
        const InAppNoticeAPIClient bad(QUrl(QString::fromLatin1(address)), network);
        const auto l = latest(bad);
        ASSERT_FALSE(l.ok()) << address;
        EXPECT_EQ(l.error().kind(), InAppNoticeAPIError::Kind::InvalidURL) << address;
        EXPECT_EQ(l.error().description(), QStringLiteral("服务地址无效"));
    }
    const InAppNoticeAPIClient none(std::nullopt, network);
    EXPECT_EQ(latest(none).error().description(), QStringLiteral("服务地址无效"));
}

TEST_F(InAppNoticeRequests, AnswerAfterTheAskerIsGoneIsDropped)
{
    Server::Response slow;
    slow.body = noticefix::latest(noticefix::notice("late"));
    slow.delayMs = 50;
    server.serve("/api/notices/latest", slow);
    bool called = false;
    auto *asker = new QObject;
    client().fetchLatest(asker, [&](InAppNoticeAPIClient::LatestResult) { called = true; });
    ASSERT_TRUE(server.waitForRequests(1));
    delete asker;
    kvtest::waitUntil([&] { return server.pendingAnswers() == 0; }, 2000);
    kvtest::waitUntil([] { return false; }, 100);
    EXPECT_FALSE(called);
}

TEST_F(InAppNoticeRequests, RepliesOverTheSizeLimitAreRefusedBeforeTheyAreRead)
{
    constexpr qint64 limit = InAppNoticeAPIClient::MaxResponseBytes;
    struct Case
    {
        const char *name;
        qint64 bytes;
        bool announceLength;
        qint64 chunkBytes = 0;
    };
    const Case cases[] = {
        {"a huge body with its length announced", 64 * limit, true},
        {"a huge body of unannounced length", 64 * limit, false},
        {"one byte over the limit, unannounced", limit + 1, false},
        {"a chunked body of 1 MiB chunks without end", qint64(5) << 30, false, 1024 * 1024},
        {"one byte over the limit, chunked", limit + 1, false, 64 * 1024},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Server::Response huge;
        huge.generatedBodyBytes = c.bytes;
        huge.announceLength = c.announceLength;
        huge.chunkBytes = c.chunkBytes;
        server.serve("/api/notices", huge);
        const qint64 sentBefore = server.bodyBytesSent();
        const auto h = history(client());
        ASSERT_FALSE(h.ok());
        EXPECT_EQ(h.error().kind(), InAppNoticeAPIError::Kind::ResponseTooLarge);
        EXPECT_EQ(h.error().description(), QStringLiteral("服务响应超过 4 MiB（4,194,304 字节）的大小上限，已停止接收。"));
        // The transfer stopped near the limit instead of running to the end of the body
        // (what the sockets' buffers took on the way counts too).
        if (c.bytes > 2 * limit) {
            EXPECT_LT(server.bodyBytesSent() - sentBefore, c.bytes / 4);
        }
    }

    // A long notice within the limit still arrives whole.
    QJsonObject longNotice = noticefix::notice("long");
    const QString body(int(limit - 4096), QLatin1Char('a'));
    longNotice.insert("body", body);
    const QByteArray within = noticefix::history({longNotice});
    ASSERT_LE(within.size(), limit);
    server.serveJson("/api/notices", within);
    const auto h = history(client());
    ASSERT_TRUE(h.ok()) << qPrintable(h.error().description());
    EXPECT_EQ(h.value().notices.at(0).body, body);
}

TEST_F(InAppNoticeRequests, ARequestEndsAtItsTimeOutHoweverSlowlyTheBodyTrickles)
{
    // One byte every 100 ms is never silent for long, yet the whole answer would take
    // half a minute: the request gives up at its time-out all the same.
    Server::Response trickle;
    trickle.body = noticefix::latest(noticefix::notice("slow"));
    trickle.trickleMs = 100;
    ASSERT_GT(trickle.body.size() * trickle.trickleMs, 20000);
    server.serve("/api/notices/latest", trickle);
    const auto l = latest(client(1000));
    ASSERT_FALSE(l.ok());
    EXPECT_EQ(l.error().kind(), InAppNoticeAPIError::Kind::Transport);
    EXPECT_EQ(l.error().description(), QStringLiteral("请求超时。"));
}

TEST_F(InAppNoticeRequests, AnAnswerWithoutEndInItsHeaderOrInItsInflatingGetsTheSizeMessageAtOnce)
{
    // Neither ends before the request's minute is up: a header line that never ends,
    // sent as fast as the client takes it, and a few kilobytes of gzip that inflate to
    // 64 MiB. Both are refused on their size as soon as it shows, and the connection is
    // closed with the request.
    Server::Response header;
    header.endlessHeader = true;
    Server::Response bomb;
    bomb.body = kvtest::gzipOfZeros(64 * 1024 * 1024);
    bomb.contentEncoding = "gzip";
    ASSERT_LT(bomb.body.size(), 1024 * 1024);
    const std::pair<const char *, Server::Response> cases[] = {{"a header without end", header}, {"a gzip bomb", bomb}};
    for (const auto &[name, response] : cases) {
        SCOPED_TRACE(name);
        server.serve("/api/notices", response);
        const int closedBefore = server.closedByClient();
        const auto h = history(client(InAppNoticeAPIClient::DefaultTimeoutMs));
        ASSERT_FALSE(h.ok());
        EXPECT_EQ(h.error().kind(), InAppNoticeAPIError::Kind::ResponseTooLarge);
        EXPECT_EQ(h.error().description(), QStringLiteral("服务响应超过 4 MiB（4,194,304 字节）的大小上限，已停止接收。"));
        if (response.endlessHeader) {
            EXPECT_TRUE(kvtest::waitUntil([&] { return server.closedByClient() == closedBefore + 1; }));
        }
    }
}

TEST_F(InAppNoticeRequests, AHeaderWithoutEndEndsAtTheDeadlineWithItsConnection)
{
    // A header line that trickles, one byte every 20 ms: the deadline ends the request
    // with the time-out text and closes the connection (the service sees it go).
    Server::Response trickle;
    trickle.endlessHeader = true;
    trickle.trickleMs = 20;
    server.serve("/api/notices/latest", trickle);
    const auto l = latest(client(400));
    ASSERT_FALSE(l.ok());
    EXPECT_EQ(l.error().kind(), InAppNoticeAPIError::Kind::Transport);
    EXPECT_EQ(l.error().description(), QStringLiteral("请求超时。"));
    EXPECT_TRUE(kvtest::waitUntil([&] { return server.closedByClient() == 1; }));
}

TEST_F(InAppNoticeRequests, AStartUpRequestStuckInAnEndlessAnswerHoldsNoLaterOne)
{
    // The start-up's request for the latest notice meets an answer without end, sent as
    // fast as the machine lets a service send (a header line, or chunks); the bell's
    // history, asked for meanwhile, gets its answer, and the stuck request ends on its
    // size.
    struct Case
    {
        const char *name;
        kvtest::EndlessNoticeService::Endless endless;
    };
    const Case cases[] = {{"a header without end", kvtest::EndlessNoticeService::Endless::Header},
                          {"chunks without end", kvtest::EndlessNoticeService::Endless::Body}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::EndlessNoticeService service;
        ASSERT_TRUE(service.start(64 * 1024, 1, noticefix::history({noticefix::notice("n1")}), c.endless));
        const InAppNoticeAPIClient api(service.url(), network, 20000);
        std::optional<InAppNoticeAPIClient::LatestResult> startUp;
        api.fetchLatest(&context, [&](InAppNoticeAPIClient::LatestResult r) { startUp.emplace(std::move(r)); });
        ASSERT_TRUE(kvtest::waitUntil([&] { return service.endlessAnswerBegun(); }));
        const auto h = history(api);
        ASSERT_TRUE(h.ok()) << qPrintable(h.error().description());
        ASSERT_EQ(h.value().notices.size(), 1);
        EXPECT_EQ(h.value().notices.at(0).id, QStringLiteral("n1"));
        ASSERT_TRUE(kvtest::waitUntil([&] { return startUp.has_value(); }));
        ASSERT_FALSE(startUp->ok());
        EXPECT_EQ(startUp->error().description(), QStringLiteral("服务响应超过 4 MiB（4,194,304 字节）的大小上限，已停止接收。"));
        service.finish();
    }
}

TEST_F(InAppNoticeRequests, BehindAProxyTheProxysRefusalAndTheServicesOwn407ReadApart)
{
    // A company proxy is set for every scheme. A proxy that asks for credentials reads in
    // its own words; the service's own 407 stays a status of the service's; and the
    // service at its loopback default address is reached direct, past the proxy.
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend on this machine";
    nettest::ProxyVariables variables;
    kvtest::HttpTestProxy proxy;
    variables.set({{"http_proxy", proxy.address()}, {"https_proxy", proxy.address()}});
    network.setResolver(nettest::loopbackNames());
    const QSslCertificate certificate(nettest::tlsFixture("elsewhere-cert.pem"));
    const nettest::TrustedForTheTest trust(certificate);
    Server secure(certificate, QSslKey(nettest::tlsFixture("elsewhere-key.pem"), QSsl::Ec));
    QUrl secureBase = secure.url();
    secureBase.setHost(QStringLiteral("elsewhere.test"));   // the name its certificate is for
    const QByteArray signIn = R"({"error": "sign in"})";
    struct Case
    {
        const char *name;
        QUrl base;
        bool proxyAsks;             // the proxy answers every request with 407
        int serviceStatus;          // what the service answers (with a notice when 200)
        const char *description;    // null: the notice arrives
        bool throughProxy;
    };
    const Case cases[] = {
        {"https, the proxy asks for credentials", secureBase, true, 200, "代理服务器要求身份验证。", true},
        {"https, the service's own 407 through the proxy's tunnel", secureBase, false, 407, "请求失败（407）", true},
        {"the loopback default address, the proxy asks for credentials", server.url(), true, 200, nullptr, false},
        {"the loopback default address, the service's own 407", server.url(), true, 407, "请求失败（407）", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        proxy.askForCredentials = c.proxyAsks;
        proxy.seen.clear();
        for (Server *s : {&server, &secure}) {
            if (c.serviceStatus == 200)
                s->serveJson("/api/notices/latest", noticefix::latest(noticefix::notice("n1")));
            else
                s->serveJson("/api/notices/latest", signIn, c.serviceStatus);
        }
        const auto l = latest(InAppNoticeAPIClient(c.base, network, 20000));
        EXPECT_EQ(proxy.seen.isEmpty(), !c.throughProxy);
        if (!c.description) {
            ASSERT_TRUE(l.ok()) << qPrintable(l.error().description());
            EXPECT_EQ(l.value().notice->id, QStringLiteral("n1"));
            continue;
        }
        ASSERT_FALSE(l.ok());
        EXPECT_EQ(l.error().description(), QString::fromUtf8(c.description));
        if (c.serviceStatus == 407 && !c.proxyAsks) {
            EXPECT_EQ(l.error().kind(), InAppNoticeAPIError::Kind::ServerMessage);
            EXPECT_EQ(l.error().statusCode(), 407);
        }
    }
}
