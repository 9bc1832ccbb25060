#include <gtest/gtest.h>

#include <string>

#include "online/HttpResponseParser.h"
#include "support/HttpTestServer.h"

namespace {

using State = HttpResponseParser::State;
using Failure = HttpResponseParser::Failure;

struct Read
{
    State state = State::Head;
    Failure failure = Failure::None;
    int status = 0;
    QByteArray body;
    QByteArray location;
};

// Hands the answer to a parser in pieces of `piece` bytes (as a connection might), begins
// the body where the header ends, and tells it the connection ended when closed.
Read parse(const QByteArray &answer, qint64 bound, qint64 piece, bool closed = true)
{
    HttpResponseParser parser(bound);
    Read out;
    qint64 at = 0;
    while (at < answer.size()) {
        const qint64 n = std::min<qint64>(piece, answer.size() - at);
        qint64 used = 0;
        while (used < n) {
            used += parser.feed(answer.constData() + at + used, n - used);
            if (parser.state() == State::HeadDone) {
                out.location = parser.location();
                parser.beginBody();
                continue;
            }
            if (parser.state() != State::Head && parser.state() != State::Body)
                break;
        }
        at += n;
        if (parser.state() == State::Done || parser.state() == State::Failed)
            break;
    }
    if (closed)
        parser.endOfInput();
    out.state = parser.state();
    out.failure = parser.failure();
    out.status = parser.status();
    out.body = parser.takeBody();
    return out;
}

const QByteArray json = R"({"notices": [{"id": "n1"}]})";

} // namespace

TEST(HttpResponseParser, ReadsEveryFramingWhicheverWayTheBytesArrive)
{
    const QByteArray gz = kvtest::compressed(json, "gzip");
    struct Case
    {
        const char *name;
        QByteArray answer;
        bool closed;     // the connection ends after the answer
        int status;
        QByteArray body;
    };
    const Case cases[] = {
        {"a length", "HTTP/1.1 200 OK\r\nContent-Length: 27\r\n\r\n" + json, false, 200, json},
        {"a length, and more after it", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabcdEXTRA", false, 200, "abcd"},
        {"bare line feeds, no reason", "HTTP/1.0 404\nContent-Length: 2\n\nno", false, 404, "no"},
        {"to the end of the connection", "HTTP/1.1 200 OK\r\nServer: x\r\n\r\n" + json, true, 200, json},
        {"chunks with extensions and a trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
         "4;name=value\r\nabcd\r\n1A \r\nefghijklmnopqrstuvwxyz0123\r\n0\r\nX-Trailer: t\r\n\r\n",
         false, 200, "abcdefghijklmnopqrstuvwxyz0123"},
        {"chunked over a length", "HTTP/1.1 200 OK\r\nContent-Length: 99\r\nTransfer-Encoding: Chunked\r\n\r\n"
                                  "2\r\nok\r\n0\r\n\r\n",
         false, 200, "ok"},
        {"an interim answer first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nhi",
         false, 201, "hi"},
        {"no content", "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n", false, 204, ""},
        {"a length of nought", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false, 200, ""},
        {"gzip with a length",
         "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + QByteArray::number(gz.size())
             + "\r\n\r\n" + gz,
         false, 200, json},
        {"gzip in chunks", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n"
                               + QByteArray::number(gz.size() - 10, 16) + "\r\n" + gz.left(gz.size() - 10) + "\r\na\r\n"
                               + gz.right(10) + "\r\n0\r\n\r\n",
         false, 200, json},
        {"deflate, a folded header", "HTTP/1.1 200 OK\r\nContent-Encoding:\r\n deflate\r\n\r\n"
                                         + kvtest::compressed(json, "deflate"),
         true, 200, json},
        {"bare deflate", "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\n\r\n" + kvtest::compressed(json, "raw-deflate"),
         true, 200, json},
        {"a redirect's header", "HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 0\r\n\r\n", false, 302, ""},
    };
    for (const Case &c : cases) {
        for (const qint64 piece : {qint64(1), qint64(7), qint64(1) << 20}) {
            SCOPED_TRACE(std::string(c.name) + ", in pieces of " + std::to_string(piece));
            const Read r = parse(c.answer, 1024, piece, c.closed);
            EXPECT_EQ(r.state, State::Done);
            EXPECT_EQ(r.failure, Failure::None);
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(r.body, c.body);
        }
    }
    EXPECT_EQ(parse("HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\n\r\n", 1024, 3, true).location,
              QByteArray("/elsewhere"));
}

TEST(HttpResponseParser, RefusesWhatIsNotAnAnswerOrPassesItsBound)
{
    constexpr qint64 bound = 100 * 1024;
    const QByteArray endlessLine = "HTTP/1.1 200 OK\r\nX-Endless: " + QByteArray(int(bound), 'x');
    const QByteArray manyLines = "HTTP/1.1 200 OK\r\n" + QByteArray("X-Line: y\r\n").repeated(int(bound / 10));
    const QByteArray over = QByteArray(int(bound + 1), 'x');
    const QByteArray bomb = kvtest::gzipOfZeros(8 * bound);
    struct Case
    {
        const char *name;
        QByteArray answer;
        Failure failure;
        int status;   // as far as it was read
    };
    const Case cases[] = {
        {"not HTTP", "<html>hello</html>\r\n\r\n", Failure::Invalid, 0},
        {"another version", "HTTP/2 200\r\n\r\n", Failure::Invalid, 0},
        {"a status of letters", "HTTP/1.1 2x0 OK\r\n\r\n", Failure::Invalid, 0},
        {"switching protocols", "HTTP/1.1 101 Switching\r\n\r\n", Failure::Invalid, 0},
        {"a header line without a name", "HTTP/1.1 200 OK\r\nnonsense\r\n\r\n", Failure::Invalid, 0},
        {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", Failure::Invalid, 0},
        {"a length of words", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", Failure::Invalid, 200},
        {"a transfer coding never asked for", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\nab", Failure::Invalid, 200},
        {"a content coding never asked for", "HTTP/1.1 200 OK\r\nContent-Encoding: br\r\n\r\nab", Failure::Invalid, 200},
        {"not a chunk line", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", Failure::Invalid, 200},
        {"a chunk longer than it said", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nab\r\n0\r\n\r\n",
         Failure::Invalid, 200},
        {"a chunk line without end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1;" + over,
         Failure::Invalid, 200},
        {"damaged gzip", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n\x1f\x8b\x08\x01garbagegarbage",
         Failure::Invalid, 200},
        {"nothing at all", "", Failure::Truncated, 0},
        {"a header cut short", "HTTP/1.1 200 OK\r\nContent-Le", Failure::Truncated, 0},
        {"a length cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", Failure::Truncated, 200},
        {"chunks cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab", Failure::Truncated, 200},
        {"gzip cut short", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n" + kvtest::compressed(json, "gzip").left(12),
         Failure::Invalid, 200},
        {"a header line without end", endlessLine, Failure::TooLarge, 0},
        {"a header of many lines without end", manyLines, Failure::TooLarge, 0},
        {"a length over the bound", "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(bound + 1) + "\r\n\r\n",
         Failure::TooLarge, 200},
        {"a length of many digits", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n",
         Failure::TooLarge, 200},
        {"a chunk over the bound", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                       + QByteArray::number(bound + 1, 16) + "\r\n",
         Failure::TooLarge, 200},
        {"chunks adding up past the bound", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                                + QByteArray::number(bound, 16) + "\r\n" + QByteArray(int(bound), 'x')
                                                + "\r\n1\r\nx\r\n0\r\n\r\n",
         Failure::TooLarge, 200},
        {"a body to the end of the connection past the bound", "HTTP/1.1 200 OK\r\n\r\n" + over, Failure::TooLarge, 200},
        {"a trailer without end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\nX-T: " + over,
         Failure::TooLarge, 200},
        {"gzip inflating past the bound", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n" + bomb, Failure::TooLarge, 200},
    };
    ASSERT_LT(bomb.size(), bound);
    for (const Case &c : cases) {
        for (const qint64 piece : {qint64(13), qint64(1) << 20}) {
            SCOPED_TRACE(std::string(c.name) + ", in pieces of " + std::to_string(piece));
            const Read r = parse(c.answer, bound, piece);
            EXPECT_EQ(r.state, State::Failed);
            EXPECT_EQ(r.failure, c.failure);
            EXPECT_EQ(r.status, c.status);
            EXPECT_TRUE(r.body.isEmpty());
        }
    }
}

TEST(HttpResponseParser, StopsTakingBytesWhereItsPartEnds)
{
    // At the end of the header the caller decides (a redirect is not read on); at the end
    // of the answer the rest is not part of it; past the bound not one byte more is taken.
    HttpResponseParser parser(8);
    const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef";
    const qint64 head = answer.indexOf("abc");
    EXPECT_EQ(parser.feed(answer), head);
    EXPECT_EQ(parser.state(), State::HeadDone);
    EXPECT_EQ(parser.status(), 200);
    parser.beginBody();
    EXPECT_EQ(parser.feed(answer.mid(head)), 3);
    EXPECT_EQ(parser.state(), State::Done);
    EXPECT_EQ(parser.takeBody(), QByteArray("abc"));
    EXPECT_TRUE(parser.takeBody().isEmpty());

    // The header may take 64 KiB however small the body's bound.
    HttpResponseParser small(8);
    const QByteArray status = "HTTP/1.1 200 OK\r\nX: ";
    const QByteArray fill(int(64 * 1024 - status.size()), 'x');
    EXPECT_EQ(small.feed(status + fill), status.size() + fill.size());
    EXPECT_EQ(small.state(), State::Head);
    EXPECT_EQ(small.feed("y"), 0);
    EXPECT_EQ(small.state(), State::Failed);
    EXPECT_EQ(small.failure(), Failure::TooLarge);
}
