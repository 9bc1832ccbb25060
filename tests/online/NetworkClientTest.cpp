/*
 * Sends requests through a NetworkClient to servers on the loopback interface and checks how each
 * one ends: its error, status and body, and what the server saw of it. Most tests share a fixture
 * with one server and one client: they put an answer on a path, send, wait for the outcome and
 * compare. The size tests also read the server's count of bytes handed out, since a correct error
 * alone would not show that the client stopped reading early. Where names or waiting matter, a
 * test puts its own resolver or hand-fired timers into the client, and must do so before it sends.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkProxy>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "EndlessNoticeService.h"
#include "NetworkTestSupport.h"
#include "online/InAppNoticeAPIError.h"
#include "online/NetworkClient.h"
#include "support/HttpTestProxy.h"
#include "support/ManualDebounceTimer.h"
#include "support/HttpTestServer.h"

namespace {

using Server = kvtest::HttpTestServer;

using nettest::loopbackNames;
using nettest::ProxyVariables;
using nettest::resolvingTo;
using nettest::tlsFixture;
using nettest::TrustedForTheTest;

using nettest::BlackHoleOnIpv6;
using nettest::Sent;

// gtest builds a new object of this class for each test, so a resolver or timer factory set on the
// client in one test never reaches the next, and the server's requests and counters start afresh.
// Within one test they run on, which is why loops compare against a value taken before each
// request.
class NetworkReplies : public ::testing::Test
{
protected:
    // Declared ahead of the client, so it is destroyed after it: members go in reverse order, and
    // the client never outlives the server it talks to.
    Server server;
    NetworkClient network;

    // The POST carries the body "{}" so that the redirect test can tell whether a body was sent
    // again to the target or dropped.
    static NetworkRequest request(const QUrl &url, bool post, int timeoutMs, qint64 limit)
    {
        return post ? NetworkRequest::post(url, "application/json", "{}", timeoutMs, limit)
                    : NetworkRequest::get(url, timeoutMs, limit);
    }

    // Sends one request and waits for its end.
    NetworkOutcome send(bool post, int timeoutMs, qint64 limit, const QString &path = QStringLiteral("/body"))
    {
        const Sent sent(network, request(server.url(path), post, timeoutMs, limit));
        // The wait runs 10 s beyond the request's own time-out, so a request ended by its deadline
        // still comes back as TimedOut and not as a failed wait. This is an EXPECT because gtest's
        // ASSERT macros cannot be used in a function that returns a value.
        EXPECT_TRUE(sent.wait(timeoutMs + 10000));
        return sent.value();
    }
};

} // namespace

// Crosses GET and POST with four framings, eight requests in all. Each must end with TooLarge and
// an empty body, and the growth of the server's byte counter shows how much was taken before the
// client gave up.
TEST_F(NetworkReplies, BodiesOverTheLimitAreRefusedHoweverTheyAreFramed)
{
    // Far more than any limit: a service that would go on for good. However the body is
    // framed, the request ends on the size, long before its time-out, and the client
    // stops taking data near the limit (what the two sides' socket buffers hold on the
    // way counts too).
    constexpr qint64 limit = NetworkClient::DefaultMaxBodyBytes;
    // 5 GiB. The cast has to come before the shift: 5 << 30 does not fit in a 32-bit int.
    constexpr qint64 endless = qint64(5) << 30;
    constexpr qint64 slack = 24 * 1024 * 1024;
    struct Case
    {
        const char *name;
        bool announceLength;
        qint64 chunkBytes;
    };
    // An announced length lets a client see the excess before the body comes; in the other three
    // framings it can only count what arrives. A chunkBytes of 0 means the body is not chunked.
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
            // The counter adds up over all cases, so only its growth during this request is held
            // against the limit.
            const qint64 sentBefore = server.bodyBytesSent();
            const NetworkOutcome reply = send(post, 30000, limit);
            EXPECT_EQ(reply.error, NetworkError::TooLarge);
            // Cannot fail when the check above holds. When that one fails, this line tells in the
            // log whether the request ran into its time-out instead.
            EXPECT_NE(reply.error, NetworkError::TimedOut);
            EXPECT_FALSE(reply.succeeded());
            // Nothing of it is kept for the caller.
            EXPECT_TRUE(reply.body.isEmpty());
            // Only an upper bound: with the length announced, the client may refuse the body
            // having taken little of it.
            EXPECT_LT(server.bodyBytesSent() - sentBefore, limit + slack);
        }
    }
}

// Uses a service of its own in place of the fixture's server, newly started for each case, so its
// final byte count belongs to one request and needs no earlier value taken off.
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
        // Built directly because send() only reaches paths on the fixture's server. The request
        // gets the same 10 s of grace beyond its time-out.
        const Sent asked(network, request(url, c.post, timeoutMs, limit));
        EXPECT_TRUE(asked.wait(timeoutMs + 10000));
        // An assertion that stops the test: without an end there is no outcome for value() to
        // give.
        ASSERT_TRUE(asked.ended());
        const NetworkOutcome reply = asked.value();
        EXPECT_EQ(reply.error, NetworkError::TooLarge);
        EXPECT_NE(reply.error, NetworkError::TimedOut);
        EXPECT_TRUE(reply.body.isEmpty());

        // Asked for only after the reply has ended, so the count covers the whole exchange. It has
        // to exceed the limit, because an unannounced length can be found too large only once more
        // than the limit has gone out.
        const qint64 sent = service.finish();
        // What the service handed out: the limit, and what the sockets of both sides hold
        // on the way (the kernel lets a receive buffer grow to tens of megabytes on
        // loopback).
        EXPECT_GT(sent, limit);
        // Wider than the 24 MiB allowed in the previous test, because this service keeps the
        // socket buffers full. 64 MiB is 67108864 bytes.
        EXPECT_LT(sent, limit + 64 * 1024 * 1024);
    }
}

// Pins the limit as inclusive: a body of exactly that size arrives whole, and one byte more is
// refused.
TEST_F(NetworkReplies, BodiesUpToTheLimitArriveWholeHoweverTheyAreFramed)
{
    // 262144 bytes, which is exactly 16 chunks of 16 KiB, so the limit falls on a chunk's edge.
    constexpr qint64 limit = 256 * 1024;
    struct Case
    {
        const char *name;
        qint64 bytes;
        bool announceLength;
        qint64 chunkBytes;
    };
    // The last case uses a body that its chunk size does not divide: 5 bytes in pieces of 2 leave
    // a final piece of 1.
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
        // Generated bodies consist of the letter x. Comparing the whole content, not only the
        // size, also shows chunk framing that has slipped into the body.
        EXPECT_EQ(reply.body, QByteArray(int(c.bytes), 'x'));
    }

    // One byte over is refused.
    Server::Response over;
    // 262145 bytes with no length announced: 16 full chunks fill the limit, and the single byte in
    // the 17th goes over it. The client can only learn this by counting.
    over.generatedBodyBytes = limit + 1;
    over.announceLength = false;
    over.chunkBytes = 16 * 1024;
    server.serve("/body", over);
    const NetworkOutcome reply = send(false, 30000, limit);
    EXPECT_EQ(reply.error, NetworkError::TooLarge);
}

// Serves one endless header for both methods and checks three things for each: the outcome, that
// exactly one more connection was closed by the client, and that the header bytes sent lie between
// the limit and the limit plus the slack.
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
        // Stays 0 although a status line was sent: the header never came to its end, so the
        // outcome reports no status from it.
        EXPECT_EQ(reply.status, 0);
        EXPECT_TRUE(reply.body.isEmpty());
        // The server notices the close some time after the client has reported its outcome, so the
        // count is polled and not read just once.
        EXPECT_TRUE(kvtest::waitUntil([&] { return server.closedByClient() == closedBefore + 1; }));
        EXPECT_GT(server.headerBytesSent() - sentBefore, limit);
        EXPECT_LT(server.headerBytesSent() - sentBefore, limit + slack);
    }
}

// Tells a deadline for the whole request from a time-out on silence. The latter, started anew by
// each byte, would never pass here.
TEST_F(NetworkReplies, AHeaderThatTricklesEndsAtTheDeadlineWithItsConnection)
{
    // One byte of a header line every 20 ms is never silent for long: the deadline ends
    // the request all the same, and with it the connection.
    Server::Response trickle;
    trickle.endlessHeader = true;
    trickle.trickleMs = 20;
    server.serve("/header", trickle);
    // At one byte every 20 ms, 400 ms bring about 20 bytes, nowhere near the size limit, so only
    // the deadline can end this request.
    const NetworkOutcome reply = send(false, 400, NetworkClient::DefaultMaxBodyBytes, QStringLiteral("/header"));
    EXPECT_EQ(reply.error, NetworkError::TimedOut);
    EXPECT_TRUE(reply.body.isEmpty());
    // The count can be compared with 1 directly, since this is the only request of the test and
    // the fixture's server is new.
    ASSERT_TRUE(kvtest::waitUntil([&] { return server.closedByClient() == 1; }));
    // Nothing more goes out to a connection that is gone.
    const qint64 sent = server.headerBytesSent();
    // Shows that the header was really under way when the deadline passed, and that the request
    // did not simply meet a silent server.
    EXPECT_GT(sent, 0);
}

// The limit here applies to the body after inflation. Each case pairs the coding named in the
// header with the bytes actually sent, so the two can also be made to disagree.
TEST_F(NetworkReplies, CompressedBodiesAreInflatedWithinTheirBound)
{
    constexpr qint64 limit = 256 * 1024;
    // 13 bytes of opening, 2000 of repeated "1," and 3 of closing make 2016 bytes of valid JSON;
    // the final 2 keeps the list from ending in a comma. The repetition compresses well.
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
    // This and the next body differ by one byte once inflated, 262144 against 262145, to pin the
    // limit as inclusive for compressed bodies as well.
    const QByteArray exactly = kvtest::compressed(QByteArray(int(limit), 'x'), "gzip");
    const QByteArray oneOver = kvtest::compressed(QByteArray(int(limit + 1), 'x'), "gzip");
    // Deflate appears both with and without its zlib wrapper, because servers send either under
    // the same name. The br case carries plain JSON, so it is the coding's name that gets it
    // refused. In the damaged body the escape \x01 ends only because g is not a hex digit; text
    // starting with a to f would be read as part of it.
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
    // The compressed bomb has to fit under the limit. Otherwise it could be refused for its size
    // on the wire, and the cases would show nothing about the inflated size, which is 256 times
    // the limit.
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
        // In the failing cases the expected body is empty, so this also checks that no partly
        // inflated data reaches the caller.
        EXPECT_EQ(reply.body, c.inflated);
        if (c.error == NetworkError::None) {
            EXPECT_EQ(reply.status, 200);
        }
    }
    // The request says which codings it takes.
    ASSERT_FALSE(server.requests.isEmpty());
    // Compared as an exact string: a new coding or another order in the client's header has to be
    // changed here too.
    EXPECT_EQ(server.requests.last().headers.value("accept-encoding"), QByteArray("gzip, deflate"));
}

// Runs two plain and two TLS servers, each with the same answer at /landing. Every case makes one
// of them redirect from /start, then looks at which server recorded the last request, with what
// method and body.
TEST_F(NetworkReplies, RedirectsAreFollowedAsABrowserDoesButNeverDownToPlainHttp)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend on this machine";
    const QSslCertificate certificate(tlsFixture("loopback-cert.pem"));        // for 127.0.0.1
    const QSslCertificate elsewhereCertificate(tlsFixture("elsewhere-cert.pem")); // for elsewhere.test
    const TrustedForTheTest trust(certificate);
    const TrustedForTheTest trustElsewhere(elsewhereCertificate);
    Server secure(certificate, QSslKey(tlsFixture("loopback-key.pem"), QSsl::Ec));
    Server elsewhere(elsewhereCertificate, QSslKey(tlsFixture("elsewhere-key.pem"), QSsl::Ec));
    // The targets localhost and elsewhere.test have to lead back to this machine, so the client
    // gets a resolver for the test's names before the first request.
    network.setResolver(loopbackNames());
    Server other;
    Server::Response answer;
    answer.body = "landed";
    for (Server *s : {&server, &secure, &other, &elsewhere})
        s->serve("/landing", answer);
    auto redirect = [](int status, const QByteArray &location) {
        Server::Response r;
        r.status = status;
        r.location = location;
        return r;
    };
    // Ports are known only once the servers run, so the targets are put together here and not
    // written out in the table.
    const QByteArray port = QByteArray::number(server.port());
    const QByteArray sameServer = server.url(QStringLiteral("/landing")).toEncoded();
    const QByteArray byName = "http://localhost:" + port + "/landing";
    const QByteArray otherPort = other.url(QStringLiteral("/landing")).toEncoded();
    const QByteArray upToHttps = secure.url(QStringLiteral("/landing")).toEncoded();
    // Spelled with the name and not the server's own address, because the certificate of this
    // server is for elsewhere.test and would not match 127.0.0.1.
    const QByteArray anotherHttpsHost = "https://elsewhere.test:" + QByteArray::number(elsewhere.port()) + "/landing";
    struct Case
    {
        const char *name;
        Server *start;
        bool post;
        int status;
        QByteArray location;
        NetworkError error;
        Server *landsOn;         // None only
        QByteArray landedWith;   // the method that reached the target (None only)
    };
    // After 302 and 303 a POST goes on as a GET without its body; after 307 and 308 it stays a
    // POST and sends its body again. A refused case has no landing server, and its pointer is
    // null.
    const Case cases[] = {
        {"a relative target", &server, false, 302, "/landing", NetworkError::None, &server, "GET"},
        {"an absolute target on the same server", &server, false, 301, sameServer, NetworkError::None, &server, "GET"},
        {"a POST after 303", &server, true, 303, "/landing", NetworkError::None, &server, "GET"},
        {"a POST after 302", &server, true, 302, "/landing", NetworkError::None, &server, "GET"},
        {"a POST after 307", &server, true, 307, "/landing", NetworkError::None, &server, "POST"},
        {"a POST after 308", &server, true, 308, "/landing", NetworkError::None, &server, "POST"},
        {"another port of the loopback service", &server, false, 302, otherPort, NetworkError::None, &other, "GET"},
        {"another name of the loopback service", &server, false, 302, byName, NetworkError::None, &server, "GET"},
        {"the loopback service by 0.0.0.0", &server, false, 302, "http://0.0.0.0:" + port + "/landing",
         NetworkError::None, &server, "GET"},
        {"up to https", &server, false, 301, upToHttps, NetworkError::None, &secure, "GET"},
        {"a POST up to https after 308", &server, true, 308, upToHttps, NetworkError::None, &secure, "POST"},
        {"within https", &secure, false, 302, "/landing", NetworkError::None, &secure, "GET"},
        {"up to https on another host", &server, false, 302, anotherHttpsHost, NetworkError::None, &elsewhere, "GET"},
        {"https to another host", &secure, true, 307, anotherHttpsHost, NetworkError::None, &elsewhere, "POST"},
        {"down from https to http", &secure, false, 302, sameServer, NetworkError::BadRedirect, nullptr, {}},
        // Plain http is for a service on this machine only: never asked for elsewhere,
        // not even its name.
        {"plain http elsewhere", &server, false, 302, "http://kestavon.invalid/landing", NetworkError::BadRedirect,
         nullptr, {}},
        // The detail holds a short printable excerpt of the address, no more.
        {"plain http elsewhere, by a long address of control bytes", &server, false, 302,
         "http://kestavon.invalid/\x1b[2J\x07" + QByteArray(300, 'x'), NetworkError::BadRedirect, nullptr, {}},
        {"another scheme", &server, false, 302, "ftp://127.0.0.1:" + port + "/landing", NetworkError::BadRedirect,
         nullptr, {}},
        {"without end", &server, false, 302, "/start", NetworkError::BadRedirect, nullptr, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.start->serve("/start", redirect(c.status, c.location));
        // Empties all four records, so that the counts and the last request looked at below belong
        // to this case alone.
        for (Server *s : {&server, &secure, &other, &elsewhere})
            s->requests.clear();
        const Sent sent(network, request(c.start->url(QStringLiteral("/start")), c.post, 30000,
                                         NetworkClient::DefaultMaxBodyBytes));
        ASSERT_TRUE(sent.wait(40000));
        const NetworkOutcome reply = sent.value();
        EXPECT_EQ(reply.error, c.error) << qPrintable(reply.detail);
        // One target holds 300 letters x and some control bytes. A detail that quoted it whole
        // would break this bound, and one that quoted it raw would break the printable ASCII check
        // that follows.
        EXPECT_LT(reply.detail.size(), 200) << qPrintable(reply.detail);
        EXPECT_TRUE(std::all_of(reply.detail.begin(), reply.detail.end(),
                                [](QChar ch) { return ch.unicode() >= 0x20 && ch.unicode() < 0x7f; }))
            << qPrintable(reply.detail);
        if (c.error != NetworkError::None) {
            // A refused target must not be asked, so the four servers together see just the first
            // request. The endless case redirects /start to itself: 1 first request and 50
            // followed redirects make 51, and the next redirect is refused.
            EXPECT_EQ(server.requests.size() + secure.requests.size() + other.requests.size() + elsewhere.requests.size(),
                      c.location == "/start" ? 51 : 1);
            // Needed before the checks below, which go through landsOn, a null pointer in these
            // cases.
            continue;
        }
        EXPECT_EQ(reply.body, QByteArray("landed"));
        ASSERT_FALSE(c.landsOn->requests.isEmpty());
        const Server::Request &landed = c.landsOn->requests.last();
        EXPECT_EQ(landed.path, QStringLiteral("/landing"));
        EXPECT_EQ(landed.method, c.landedWith);
        EXPECT_EQ(landed.body, c.landedWith == "POST" ? QByteArray("{}") : QByteArray());
        // We send no credentials nor cookies, to the first server or to the next.
        EXPECT_FALSE(landed.headers.contains("authorization"));
        EXPECT_FALSE(landed.headers.contains("cookie"));
    }

    // A redirect without a target is the answer itself.
    server.serve("/start", redirect(302, {}));
    const NetworkOutcome reply = send(false, 30000, NetworkClient::DefaultMaxBodyBytes, QStringLiteral("/start"));
    EXPECT_EQ(reply.error, NetworkError::None);
    // The error is None although nothing was landed on, so a caller has to look at the status to
    // tell this answer from a normal one.
    EXPECT_EQ(reply.status, 302);
}

// Ends a request in five different ways and deletes the reply from within its finished signal each
// time. The client must therefore not touch the reply after emitting.
TEST_F(NetworkReplies, AReplyMayBeDeletedInsideItsOwnFinished)
{
    // A caller that is done with the reply deletes it at once, whichever way it ended.
    QTcpServer closed;
    // Port 0 lets the system pick a free port. Closing the listener again leaves an address where
    // nothing listens, so a connection to it is refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QUrl refused(QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort()));
    closed.close();
    Server::Response silent;
    silent.neverAnswer = true;
    server.serve("/silent", silent);
    Server::Response large;
    large.generatedBodyBytes = 64 * 1024;
    server.serve("/large", large);
    Server::Response away;
    away.status = 302;
    away.location = "ftp://127.0.0.1/";
    server.serve("/away", away);
    server.serveJson("/whole", R"({"notices": []})");
    // The deadlines pass when the test says so.
    kvtest::ManualTimers deadlines;
    // Holds for all five cases: no deadline passes by itself, so the four others have to end for
    // their own reasons.
    network.setDeadlineTimers(deadlines.factory());
    struct Case
    {
        const char *name;
        QUrl url;
        NetworkError error;
    };
    const Case cases[] = {
        {"a whole answer", server.url(QStringLiteral("/whole")), NetworkError::None},
        {"refused", refused, NetworkError::ConnectionRefused},
        {"timed out", server.url(QStringLiteral("/silent")), NetworkError::TimedOut},
        {"too large", server.url(QStringLiteral("/large")), NetworkError::TooLarge},
        {"a redirect refused", server.url(QStringLiteral("/away")), NetworkError::BadRedirect},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = server.pendingAnswers();
        // The QPointer turns null once the reply is destroyed, which is how the wait below learns
        // that the deletion took place. The limit of 1024 bytes lets the small JSON through and
        // refuses the 64 KiB body.
        QPointer<NetworkReply> reply = network.send(NetworkRequest::get(c.url, 30000, 1024));
        std::optional<NetworkError> ended;
        QObject::connect(reply, &NetworkReply::finished, [&](const NetworkOutcome &outcome) {
            // Read before the delete, since the outcome is passed by reference and may belong to
            // the reply.
            ended = outcome.error;
            delete reply.data();
        });
        if (c.error == NetworkError::TimedOut) {
            // Once the service has the request and says nothing, its deadline passes.
            ASSERT_TRUE(kvtest::waitUntil([&] { return server.pendingAnswers() > before; }));
            ASSERT_TRUE(deadlines.fire);
            // Takes the callback out and clears the slot before calling it. A timer started during
            // the call can then store its own callback without having it wiped, and this one
            // cannot be fired twice.
            std::exchange(deadlines.fire, nullptr)();
        }
        ASSERT_TRUE(kvtest::waitUntil([&] { return ended.has_value() && reply.isNull(); }));
        EXPECT_EQ(*ended, c.error);
    }
    // Whatever the replies had left for the event loop finds nothing gone.
    QCoreApplication::processEvents();
}

// First lets real deadlines run and measures them, then swaps in hand-fired timers to read the
// delay the client asks for. That way the default deadline is checked without waiting for it.
TEST_F(NetworkReplies, TheDeadlineEndsARequestNeitherBeforeItsTimeNorWithoutOne)
{
    Server::Response silent;
    silent.neverAnswer = true;
    server.serve("/silent", silent);
    QElapsedTimer clock;
    // Started before the first request, so the measured time is never shorter than the request's
    // own age and the lower bound below cannot fail by the order of sending.
    clock.start();
    struct Waiting
    {
        int timeoutMs;
        std::unique_ptr<Sent> sent;
        // Keeps -1 if the finished handler never runs, which then fails the comparison with the
        // time-out.
        qint64 endedAfterMs = -1;
    };
    std::vector<Waiting> requests;
    // The six requests wait side by side, so this part takes about as long as the longest, 271 ms,
    // and not the 1094 ms of their sum.
    for (const int timeoutMs : {97, 131, 163, 199, 233, 271})
        requests.push_back({timeoutMs, nullptr});
    // The vector must be complete before this loop: the handlers below keep references to its
    // elements, and a later push_back could move them elsewhere.
    for (Waiting &w : requests) {
        w.sent = std::make_unique<Sent>(network, NetworkRequest::get(server.url(QStringLiteral("/silent")), w.timeoutMs));
        QObject::connect(w.sent->reply, &NetworkReply::finished, [&clock, &w] { w.endedAfterMs = clock.elapsed(); });
    }
    ASSERT_TRUE(kvtest::waitUntil([&] {
        return std::all_of(requests.begin(), requests.end(), [](const Waiting &w) { return w.sent->ended(); });
    }));
    for (const Waiting &w : requests) {
        SCOPED_TRACE(w.timeoutMs);
        EXPECT_EQ(w.sent->value().error, NetworkError::TimedOut);
        // Only ending too early is a failure; a busy machine may well report a deadline late.
        EXPECT_GE(w.endedAfterMs, w.timeoutMs);
    }

    // A request that names no deadline (built by hand, or with none above 0) gets one.
    kvtest::ManualTimers deadlines;
    network.setDeadlineTimers(deadlines.factory());
    NetworkRequest byHand;
    byHand.url = server.url(QStringLiteral("/silent"));
    struct Case
    {
        const char *name;
        NetworkRequest request;
        std::chrono::milliseconds deadline;
    };
    const Case cases[] = {
        {"built by hand", byHand, std::chrono::milliseconds(NetworkRequest::DefaultTimeoutMs)},
        {"0", NetworkRequest::get(byHand.url, 0), std::chrono::milliseconds(NetworkRequest::DefaultTimeoutMs)},
        {"below 0", NetworkRequest::post(byHand.url, "application/json", "{}", -1),
         std::chrono::milliseconds(NetworkRequest::DefaultTimeoutMs)},
        {"8 s", NetworkRequest::get(byHand.url, 8000), std::chrono::milliseconds(8000)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = server.pendingAnswers();
        const Sent sent(network, c.request);
        // Checked right after sending, before any wait: the client has to start its deadline while
        // the request is being sent, not once a connection exists.
        ASSERT_TRUE(deadlines.last && deadlines.fire);
        EXPECT_EQ(deadlines.last->lastDelay, c.deadline);
        // Once the service has the request and says nothing, the deadline ends it.
        ASSERT_TRUE(kvtest::waitUntil([&] { return server.pendingAnswers() > before; }));
        // The deadline has not been fired yet, so the request must still be open; otherwise the
        // TimedOut below could have another cause.
        EXPECT_FALSE(sent.ended());
        std::exchange(deadlines.fire, nullptr)();
        ASSERT_TRUE(sent.wait(10000));
        EXPECT_EQ(sent.value().error, NetworkError::TimedOut);
        // Cleared so that the check at the top of the next round cannot pass on the timer of this
        // one.
        deadlines.last = nullptr;
    }
}

// Starts a TLS server for each case with the given certificate and varies whether it is trusted.
// One client serves all cases, and the second shows the same certificate as the first without the
// trust, so an earlier success must not carry over.
TEST(NetworkTls, AServiceIsTalkedToOnlyWithACertificateTrustedForItsAddress)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend on this machine";
    NetworkClient network;
    const QSslCertificate loopback(tlsFixture("loopback-cert.pem"));   // for 127.0.0.1
    const QSslCertificate elsewhere(tlsFixture("elsewhere-cert.pem")); // for elsewhere.test
    // A certificate that could not be loaded would also make connections fail, and two of the
    // three cases expect just that failure. They would pass for the wrong reason without these
    // checks.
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
        // Optional so that trust exists only in the cases that ask for it. It ends with the round,
        // which the second case relies on, as it expects the certificate just trusted to be
        // refused.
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
            // Also pins the text shown to the user, which says in Chinese that an SSL error
            // occurred and no secure connection to the server can be made. A new wording has to be
            // changed here as well.
            EXPECT_EQ(InAppNoticeAPIError::transport(sent.value().error).description(),
                      QStringLiteral("发生了SSL错误，无法建立与该服务器的安全连接。"));
        }
    }
}

// The test fires the timer between connection attempts by hand, so the quarter second is checked
// as a requested delay and never waited for.
TEST_F(NetworkReplies, AnAddressThatDropsPacketsHandsOverToTheNextAfterAQuarterSecond)
{
    server.serveJson("/api", R"({"notices": []})");
    // Takes the same port as the real server, so one URL leads to silence over IPv6 and to an
    // answer over IPv4, depending on the address tried.
    const BlackHoleOnIpv6 blackHole(server.port());
    if (!blackHole.ready())
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    QTcpServer closed;   // a port where nothing listens: refused at once
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 refusedPort = closed.serverPort();
    closed.close();
    kvtest::ManualTimers attempts;
    network.setAttemptTimers(attempts.factory());
    const QHostAddress v6(QHostAddress::LocalHostIPv6), v4(QHostAddress::LocalHost);
    struct Case
    {
        const char *name;
        QList<QHostAddress> addresses;   // as the resolver gives them
        quint16 port;
        bool waitsForTheNext;            // the first attempt hangs until the next is due
        NetworkError error;
    };
    // In the refused case nothing listens on the port for either address, so the request has to
    // fail by itself, without the timer being fired. With IPv4 first, the real server answers the
    // first attempt.
    const Case cases[] = {
        {"IPv6 first, dropped", {v6, v4}, server.port(), true, NetworkError::None},
        {"IPv4 first", {v4, v6}, server.port(), false, NetworkError::None},
        {"IPv6 first, refused", {v6, v4}, refusedPort, false, NetworkError::ConnectionRefused},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        network.setResolver(resolvingTo(c.addresses));
        // An earlier case may have left a callback that was never fired; the wait below would take
        // it for the timer of this case.
        attempts.fire = nullptr;
        const int before = server.requests.size();
        QUrl url(QStringLiteral("http://service.kestavon.test/api"));
        url.setPort(c.port);
        const Sent sent(network, NetworkRequest::get(url, 20000));
        if (c.waitsForTheNext) {
            // The first address holds its attempt; the next one is due in 250 ms.
            ASSERT_TRUE(kvtest::waitUntil([&] { return bool(attempts.fire); }));
            EXPECT_EQ(attempts.last->lastDelay, std::chrono::milliseconds(250));
            EXPECT_FALSE(sent.ended());
            // No request has arrived and none has ended, so the first attempt is really hanging
            // and the success that follows comes from the second address.
            EXPECT_EQ(server.requests.size(), before);
            std::exchange(attempts.fire, nullptr)();
        }
        ASSERT_TRUE(sent.wait(20000));
        EXPECT_EQ(sent.value().error, c.error) << qPrintable(sent.value().detail);
        if (c.error == NetworkError::None) {
            EXPECT_EQ(sent.value().body, QByteArray(R"({"notices": []})"));
            // Two connections may have been attempted, but the request itself must reach the
            // server exactly once.
            EXPECT_EQ(server.requests.size(), before + 1);
        }
    }
}

TEST_F(NetworkReplies, ANameThatNeverResolvesEndsAtTheDeadline)
{
    // This resolver drops the callback without calling it, so the lookup stays open for good. The
    // deadline must therefore cover name resolution too, not only the connection and the answer.
    network.setResolver([](const QString &, QObject *, std::function<void(const QHostInfo &)>) {});
    const Sent sent(network, NetworkRequest::get(QUrl(QStringLiteral("http://slow.kestavon.test/api")), 50));
    ASSERT_TRUE(sent.wait(10000));
    EXPECT_EQ(sent.value().error, NetworkError::TimedOut);
}

// Checks only the ordering, a plain function of the address list. No connection is made, and the
// addresses come from ranges reserved for documentation.
TEST(NetworkConnections, AddressesAreTriedWithTheFamiliesTakingTurns)
{
    const QHostAddress a6("2001:db8::1"), b6("2001:db8::2"), a4("192.0.2.1"), b4("192.0.2.2");
    struct Case
    {
        const char *name;
        QList<QHostAddress> resolved;
        QList<QHostAddress> tried;
    };
    // The first resolved address decides which family starts, and the order within each family is
    // kept. From a4, b4, a6 comes a4, then a6 for the other family, then b4; once a family runs
    // out, the rest of the other follows.
    const Case cases[] = {
        {"IPv6 first", {a6, b6, a4, b4}, {a6, a4, b6, b4}},
        {"IPv4 first", {a4, b4, a6}, {a4, a6, b4}},
        {"one family", {a4, b4}, {a4, b4}},
        {"none", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NetworkConnector::attemptOrder(c.resolved), c.tried);
    }
}
