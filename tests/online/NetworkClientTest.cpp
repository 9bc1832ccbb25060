#include <QNetworkReply>
#include <QPointer>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EndlessNoticeService.h"
#include "online/NetworkClient.h"
#include "support/HttpTestServer.h"

namespace {

using Server = kvtest::HttpTestServer;


class NetworkReplies : public ::testing::Test
{
protected:
    Server server;
    NetworkClient network;

    // Sends one request and waits for its end; the reply is the caller's.
    std::unique_ptr<QNetworkReply> send(bool post, int timeoutMs, qint64 limit)
    {
        const QUrl url = server.url(QStringLiteral("/body"));
        QNetworkReply *reply = post ? network.post(url, "application/json", "{}", timeoutMs, limit)
                                    : network.get(url, timeoutMs, limit);
        QPointer<QNetworkReply> guard(reply);
        EXPECT_TRUE(kvtest::waitUntil([&] { return !guard || guard->isFinished(); }, timeoutMs + 10000));
        return std::unique_ptr<QNetworkReply>(guard.data());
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
            const auto reply = send(post, 30000, limit);
            ASSERT_TRUE(reply);
            EXPECT_TRUE(NetworkClient::bodyTooLarge(reply.get()));
            EXPECT_FALSE(NetworkClient::timedOut(reply.get()));
            EXPECT_EQ(reply->error(), QNetworkReply::OperationCanceledError);
            // Nothing of it is kept for the caller.
            EXPECT_EQ(reply->bytesAvailable(), 0);
            EXPECT_TRUE(NetworkClient::takeBody(reply.get()).isEmpty());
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
        QNetworkReply *reply = c.post ? network.post(url, "application/json", "{}", timeoutMs, limit)
                                      : network.get(url, timeoutMs, limit);
        QPointer<QNetworkReply> guard(reply);
        EXPECT_TRUE(kvtest::waitUntil([&] { return !guard || guard->isFinished(); }, timeoutMs + 10000));
        ASSERT_TRUE(guard);
        EXPECT_TRUE(NetworkClient::bodyTooLarge(reply));
        EXPECT_FALSE(NetworkClient::timedOut(reply));
        EXPECT_EQ(reply->bytesAvailable(), 0);
        EXPECT_TRUE(NetworkClient::takeBody(reply).isEmpty());
        delete reply;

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
        const auto reply = send(false, 30000, limit);
        ASSERT_TRUE(reply);
        EXPECT_FALSE(NetworkClient::bodyTooLarge(reply.get()));
        EXPECT_EQ(reply->error(), QNetworkReply::NoError);
        EXPECT_EQ(NetworkClient::takeBody(reply.get()), QByteArray(int(c.bytes), 'x'));
    }

    // One byte over is refused.
    Server::Response over;
    over.generatedBodyBytes = limit + 1;
    over.announceLength = false;
    over.chunkBytes = 16 * 1024;
    server.serve("/body", over);
    const auto reply = send(false, 30000, limit);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(NetworkClient::bodyTooLarge(reply.get()));
}
