#include <QFile>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "EndlessNoticeService.h"
#include "online/InAppNoticeAPIError.h"
#include "online/NetworkClient.h"
#include "support/HttpTestServer.h"

namespace {

using Server = kvtest::HttpTestServer;

// A request on its way and, once it has ended, its outcome.
struct Sent
{
    QPointer<NetworkReply> reply;
    std::shared_ptr<std::optional<NetworkOutcome>> outcome = std::make_shared<std::optional<NetworkOutcome>>();

    Sent(NetworkClient &network, const NetworkRequest &request)
        : reply(network.send(request))
    {
        QObject::connect(reply, &NetworkReply::finished, [out = outcome](const NetworkOutcome &o) { *out = o; });
    }
    bool ended() const { return outcome->has_value(); }
    bool wait(int timeoutMs) const { return kvtest::waitUntil([this] { return ended(); }, timeoutMs); }
    NetworkOutcome value() const
    {
        NetworkOutcome none;
        none.error = NetworkError::Other;
        none.detail = QStringLiteral("no outcome");
        return outcome->value_or(none);
    }
};

class NetworkReplies : public ::testing::Test
{
protected:
    Server server;
    NetworkClient network;

    static NetworkRequest request(const QUrl &url, bool post, int timeoutMs, qint64 limit)
    {
        return post ? NetworkRequest::post(url, "application/json", "{}", timeoutMs, limit)
                    : NetworkRequest::get(url, timeoutMs, limit);
    }

    // Sends one request and waits for its end.
    NetworkOutcome send(bool post, int timeoutMs, qint64 limit, const QString &path = QStringLiteral("/body"))
    {
        const Sent sent(network, request(server.url(path), post, timeoutMs, limit));
        EXPECT_TRUE(sent.wait(timeoutMs + 10000));
        return sent.value();
    }
};

} // namespace

TEST_F(NetworkReplies, BodiesOverTheLimitAreRefusedHoweverTheyAreFramed)
{
    // Far more than any limit: a service that would go on for good. However the body is
    // framed, the request ends on the size, long before its time-out, and the client
    // stops taking data near the limit (what the two sides' socket buffers hold on the
    // way counts too).
    constexpr qint64 limit = NetworkClient::DefaultMaxBodyBytes;
    constexpr qint64 endless = qint64(5) << 30;
    constexpr qint64 slack = 24 * 1024 * 1024;
    struct Case
    {
        const char *name;
        bool announceLength;
        qint64 chunkBytes;
    };
    const Case framings[] = {
        {"its length announced", true, 0},
        {"ended by the connection", false, 0},
        {"chunked in 1 MiB pieces", false, 1024 * 1024},
        {"chunked in 16 KiB pieces", false, 16 * 1024},
    };
    for (const bool post : {false, true}) {
        for (const Case &c : framings) {
            SCOPED_TRACE(std::string(post ? "POST, " : "GET, ") + c.name);
            Server::Response huge;
            huge.generatedBodyBytes = endless;
            huge.announceLength = c.announceLength;
            huge.chunkBytes = c.chunkBytes;
            server.serve("/body", huge);
            const qint64 sentBefore = server.bodyBytesSent();
            const NetworkOutcome reply = send(post, 30000, limit);
            EXPECT_EQ(reply.error, NetworkError::TooLarge);
            EXPECT_NE(reply.error, NetworkError::TimedOut);
            EXPECT_FALSE(reply.succeeded());
            // Nothing of it is kept for the caller.
            EXPECT_TRUE(reply.body.isEmpty());
            EXPECT_LT(server.bodyBytesSent() - sentBefore, limit + slack);
        }
    }
}

TEST_F(NetworkReplies, AnEndlessChunkedAnswerFromAFastServiceIsRefusedOnItsSize)
{
    // The service keeps the connection full: Qt's network thread, reading on while data
    // is there, must stop at the limit and hand the body over, so the reply is refused on
    // its size, at once, not at its time-out (nor kept in memory meanwhile).
    constexpr qint64 limit = NetworkClient::DefaultMaxBodyBytes;
    struct Case
    {
        bool post;
        qint64 chunk;
    };
    // Small chunks cost the client the most parsing, so the service keeps ahead of it.
    const Case cases[] = {{false, 1024 * 1024}, {false, 1024}, {true, 1024}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.post ? "POST, " : "GET, ") + std::to_string(c.chunk) + "-byte chunks");
        kvtest::EndlessNoticeService service;
        ASSERT_TRUE(service.start(c.chunk));
        const int timeoutMs = 20000;
        const QUrl url = service.url(QStringLiteral("/api/notices/latest"));
        const Sent asked(network, request(url, c.post, timeoutMs, limit));
        EXPECT_TRUE(asked.wait(timeoutMs + 10000));
        ASSERT_TRUE(asked.ended());
        const NetworkOutcome reply = asked.value();
        EXPECT_EQ(reply.error, NetworkError::TooLarge);
        EXPECT_NE(reply.error, NetworkError::TimedOut);
        EXPECT_TRUE(reply.body.isEmpty());

        const qint64 sent = service.finish();
        // What the service handed out: the limit, and what the sockets of both sides hold
        // on the way (the kernel lets a receive buffer grow to tens of megabytes on
        // loopback).
        EXPECT_GT(sent, limit);
        EXPECT_LT(sent, limit + 64 * 1024 * 1024);
    }
}

TEST_F(NetworkReplies, BodiesUpToTheLimitArriveWholeHoweverTheyAreFramed)
{
    constexpr qint64 limit = 256 * 1024;
    struct Case
    {
        const char *name;
        qint64 bytes;
        bool announceLength;
        qint64 chunkBytes;
    };
    const Case cases[] = {
        {"exactly the limit, its length announced", limit, true, 0},
        {"exactly the limit, ended by the connection", limit, false, 0},
        {"exactly the limit, chunked", limit, false, 16 * 1024},
        {"a few bytes, chunked", 5, false, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Server::Response r;
        r.generatedBodyBytes = c.bytes;
        r.announceLength = c.announceLength;
        r.chunkBytes = c.chunkBytes;
        server.serve("/body", r);
        const NetworkOutcome reply = send(false, 30000, limit);
        EXPECT_NE(reply.error, NetworkError::TooLarge);
        EXPECT_EQ(reply.error, NetworkError::None);
        EXPECT_EQ(reply.body, QByteArray(int(c.bytes), 'x'));
    }

    // One byte over is refused.
    Server::Response over;
    over.generatedBodyBytes = limit + 1;
    over.announceLength = false;
    over.chunkBytes = 16 * 1024;
    server.serve("/body", over);
    const NetworkOutcome reply = send(false, 30000, limit);
    EXPECT_EQ(reply.error, NetworkError::TooLarge);
}

TEST_F(NetworkReplies, AHeaderWithoutEndIsCutAtItsBoundAndItsConnectionClosed)
{
    // "HTTP/1.1 200 OK" and one header line that never ends, as fast as the client takes
    // it: the header counts against the bound as a body does, and the request ends on
    // it long before its time-out, closing the connection (the service sees it go).
    constexpr qint64 limit = NetworkClient::DefaultMaxBodyBytes;
    constexpr qint64 slack = 24 * 1024 * 1024;
    Server::Response endless;
    endless.endlessHeader = true;
    server.serve("/header", endless);
    for (const bool post : {false, true}) {
        SCOPED_TRACE(post ? "POST" : "GET");
        const int closedBefore = server.closedByClient();
        const qint64 sentBefore = server.headerBytesSent();
        const NetworkOutcome reply = send(post, 30000, limit, QStringLiteral("/header"));
        EXPECT_EQ(reply.error, NetworkError::TooLarge);
        EXPECT_EQ(reply.status, 0);
        EXPECT_TRUE(reply.body.isEmpty());
        EXPECT_TRUE(kvtest::waitUntil([&] { return server.closedByClient() == closedBefore + 1; }));
        EXPECT_GT(server.headerBytesSent() - sentBefore, limit);
        EXPECT_LT(server.headerBytesSent() - sentBefore, limit + slack);
    }
}

TEST_F(NetworkReplies, AHeaderThatTricklesEndsAtTheDeadlineWithItsConnection)
{
    // One byte of a header line every 20 ms is never silent for long: the deadline ends
    // the request all the same, and with it the connection.
    Server::Response trickle;
    trickle.endlessHeader = true;
    trickle.trickleMs = 20;
    server.serve("/header", trickle);
    const NetworkOutcome reply = send(false, 400, NetworkClient::DefaultMaxBodyBytes, QStringLiteral("/header"));
    EXPECT_EQ(reply.error, NetworkError::TimedOut);
    EXPECT_TRUE(reply.body.isEmpty());
    ASSERT_TRUE(kvtest::waitUntil([&] { return server.closedByClient() == 1; }));
    // Nothing more goes out to a connection that is gone.
    const qint64 sent = server.headerBytesSent();
    EXPECT_GT(sent, 0);
}

TEST_F(NetworkReplies, CompressedBodiesAreInflatedWithinTheirBound)
{
    constexpr qint64 limit = 256 * 1024;
    const QByteArray json = QByteArray(R"({"notices": [)") + QByteArray("1,").repeated(1000) + "2]}";
    struct Case
    {
        const char *name;
        QByteArray coding;     // as sent
        QByteArray body;
        bool announceLength;
        qint64 chunkBytes;
        NetworkError error;
        QByteArray inflated;   // for None
    };
    const QByteArray bomb = kvtest::gzipOfZeros(64 * 1024 * 1024);
    const QByteArray exactly = kvtest::compressed(QByteArray(int(limit), 'x'), "gzip");
    const QByteArray oneOver = kvtest::compressed(QByteArray(int(limit + 1), 'x'), "gzip");
    const Case cases[] = {
        {"gzip", "gzip", kvtest::compressed(json, "gzip"), true, 0, NetworkError::None, json},
        {"gzip, chunked", "gzip", kvtest::compressed(json, "gzip"), false, 100, NetworkError::None, json},
        {"deflate in a zlib stream", "deflate", kvtest::compressed(json, "deflate"), false, 0, NetworkError::None, json},
        {"bare deflate", "deflate", kvtest::compressed(json, "raw-deflate"), true, 0, NetworkError::None, json},
        {"x-gzip", "x-gzip", kvtest::compressed(json, "gzip"), true, 0, NetworkError::None, json},
        {"identity", "identity", json, true, 0, NetworkError::None, json},
        {"inflating to exactly the bound", "gzip", exactly, true, 0, NetworkError::None, QByteArray(int(limit), 'x')},
        {"inflating to one byte over the bound", "gzip", oneOver, true, 0, NetworkError::TooLarge, {}},
        // 64 MiB of zeros in a few kilobytes: refused as soon as the inflated body passes
        // the bound, however it is framed, never read on to its time-out.
        {"a gzip bomb", "gzip", bomb, true, 0, NetworkError::TooLarge, {}},
        {"a gzip bomb, chunked", "gzip", bomb, false, 4096, NetworkError::TooLarge, {}},
        {"a gzip bomb, to the end of the connection", "gzip", bomb, false, 0, NetworkError::TooLarge, {}},
        {"a damaged gzip body", "gzip", "\x1f\x8b\x08\x01garbage-garbage", true, 0, NetworkError::InvalidResponse, {}},
        {"a gzip body that breaks off", "gzip", kvtest::compressed(json, "gzip").left(40), true, 0,
         NetworkError::InvalidResponse, {}},
        {"a coding never asked for", "br", json, true, 0, NetworkError::InvalidResponse, {}},
    };
    ASSERT_LT(bomb.size(), limit);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Server::Response r;
        r.body = c.body;
        r.contentEncoding = c.coding;
        r.announceLength = c.announceLength;
        r.chunkBytes = c.chunkBytes;
        server.serve("/body", r);
        const NetworkOutcome reply = send(false, 30000, limit);
        EXPECT_EQ(reply.error, c.error) << qPrintable(reply.detail);
        EXPECT_EQ(reply.body, c.inflated);
        if (c.error == NetworkError::None) {
            EXPECT_EQ(reply.status, 200);
        }
    }
    // The request says which codings it takes.
    ASSERT_FALSE(server.requests.isEmpty());
    EXPECT_EQ(server.requests.last().headers.value("accept-encoding"), QByteArray("gzip, deflate"));
}

TEST_F(NetworkReplies, RedirectsAreFollowedOnlyWithinTheSameOrigin)
{
    Server other;
    Server::Response answer;
    answer.body = "landed";
    server.serve("/landing", answer);
    other.serve("/landing", answer);
    auto redirect = [](int status, const QByteArray &location) {
        Server::Response r;
        r.status = status;
        r.location = location;
        return r;
    };
    const QByteArray sameServer = server.url(QStringLiteral("/landing")).toEncoded();
    const QByteArray byName = "http://localhost:" + QByteArray::number(server.port()) + "/landing";
    const QByteArray otherPort = other.url(QStringLiteral("/landing")).toEncoded();
    struct Case
    {
        const char *name;
        bool post;
        int status;
        QByteArray location;
        NetworkError error;
        QByteArray landedWith;   // the method that reached the target (None only)
    };
    const Case cases[] = {
        {"a relative target", false, 302, "/landing", NetworkError::None, "GET"},
        {"an absolute target on the same server", false, 301, sameServer, NetworkError::None, "GET"},
        {"a POST after 303", true, 303, "/landing", NetworkError::None, "GET"},
        {"a POST after 302", true, 302, "/landing", NetworkError::None, "GET"},
        {"a POST after 307", true, 307, "/landing", NetworkError::None, "POST"},
        {"a POST after 308", true, 308, "/landing", NetworkError::None, "POST"},
        {"another port", false, 302, otherPort, NetworkError::BadRedirect, {}},
        {"another host name", false, 302, byName, NetworkError::BadRedirect, {}},
        {"another scheme", false, 302, "https://127.0.0.1:" + QByteArray::number(server.port()) + "/landing",
         NetworkError::BadRedirect, {}},
        {"without end", false, 302, "/start", NetworkError::BadRedirect, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.serve("/start", redirect(c.status, c.location));
        server.requests.clear();
        other.requests.clear();
        const NetworkOutcome reply = send(c.post, 30000, NetworkClient::DefaultMaxBodyBytes, QStringLiteral("/start"));
        EXPECT_EQ(reply.error, c.error) << qPrintable(reply.detail);
        EXPECT_TRUE(other.requests.isEmpty());
        if (c.error != NetworkError::None)
            continue;
        EXPECT_EQ(reply.body, QByteArray("landed"));
        ASSERT_EQ(server.requests.size(), 2);
        EXPECT_EQ(server.requests.last().path, QStringLiteral("/landing"));
        EXPECT_EQ(server.requests.last().method, c.landedWith);
        EXPECT_EQ(server.requests.last().body, c.landedWith == "POST" ? QByteArray("{}") : QByteArray());
    }

    // A redirect without a target is the answer itself.
    server.serve("/start", redirect(302, {}));
    const NetworkOutcome reply = send(false, 30000, NetworkClient::DefaultMaxBodyBytes, QStringLiteral("/start"));
    EXPECT_EQ(reply.error, NetworkError::None);
    EXPECT_EQ(reply.status, 302);
}

namespace {

QByteArray tlsFixture(const char *name)
{
    QFile file(QStringLiteral(KV_TESTS_SOURCE_DIR "/online/fixtures/tls/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Trusts the certificate, as if an authority of the system, while it lives.
class TrustedForTheTest
{
public:
    explicit TrustedForTheTest(const QSslCertificate &certificate)
        : m_saved(QSslConfiguration::defaultConfiguration())
    {
        QSslConfiguration trusting = m_saved;
        trusting.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~TrustedForTheTest() { QSslConfiguration::setDefaultConfiguration(m_saved); }

private:
    QSslConfiguration m_saved;
};

} // namespace

TEST(NetworkTls, AServiceIsTalkedToOnlyWithACertificateTrustedForItsAddress)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend on this machine";
    NetworkClient network;
    const QSslCertificate loopback(tlsFixture("loopback-cert.pem"));   // for 127.0.0.1
    const QSslCertificate elsewhere(tlsFixture("elsewhere-cert.pem")); // for elsewhere.test
    ASSERT_FALSE(loopback.isNull());
    ASSERT_FALSE(elsewhere.isNull());
    struct Case
    {
        const char *name;
        const char *certificate;
        const char *key;
        bool trusted;
        NetworkError error;
    };
    const Case cases[] = {
        {"trusted, for the address", "loopback-cert.pem", "loopback-key.pem", true, NetworkError::None},
        {"trusted by no one", "loopback-cert.pem", "loopback-key.pem", false, NetworkError::SecureConnectionFailed},
        {"trusted, for another name", "elsewhere-cert.pem", "elsewhere-key.pem", true,
         NetworkError::SecureConnectionFailed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QSslCertificate certificate(tlsFixture(c.certificate));
        Server server(certificate, QSslKey(tlsFixture(c.key), QSsl::Ec));
        server.serveJson("/api/notices", R"({"notices": []})");
        std::optional<TrustedForTheTest> trust;
        if (c.trusted)
            trust.emplace(certificate);
        ASSERT_EQ(server.url().scheme(), QStringLiteral("https"));
        const Sent sent(network, NetworkRequest::get(server.url(QStringLiteral("/api/notices")), 10000));
        ASSERT_TRUE(sent.wait(20000));
        EXPECT_EQ(sent.value().error, c.error) << qPrintable(sent.value().detail);
        if (c.error == NetworkError::None) {
            EXPECT_EQ(sent.value().body, QByteArray(R"({"notices": []})"));
        } else {
            // Not a byte of the request reached a service the client could not trust.
            EXPECT_TRUE(server.requests.isEmpty());
            EXPECT_EQ(InAppNoticeAPIError::transport(sent.value().error).description(),
                      QStringLiteral("发生了SSL错误，无法建立与该服务器的安全连接。"));
        }
    }
}
