/*
 * Feeds HTTP answers to HttpResponseParser in pieces of several sizes and checks that state,
 * failure, status and body come out the same whatever the split. parse() plays the caller's part:
 * it feeds bytes, stops where the header ends, calls beginBody(), goes on with the body and
 * reports the end of the connection. The table tests compare the Read it returns with what a case
 * expects, and one test calls the parser directly to see how many bytes it takes. The last test
 * does the same work for a directory of stored answers, against a table of outcomes kept beside
 * it.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>

#include <algorithm>

#include <string>

#include "online/HttpResponseParser.h"
#include "online/ParserSplitCheck.h"
#include "support/HttpTestServer.h"

namespace {

using State = HttpResponseParser::State;
using Failure = HttpResponseParser::Failure;

// What a parser looked like once parse() was through with it. The location is taken earlier than
// the rest, while the parser stands at the end of the header.
struct Read
{
    State state = State::Head;
    Failure failure = Failure::None;
    int status = 0;
    QByteArray body;
    QByteArray location;
    QString detail;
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
        // feed() may take fewer bytes than it is offered, since it stops at the end of the header
        // and at the end of the answer. The loop offers the rest of the same piece again, so a
        // header and body that arrive together are both read.
        while (used < n) {
            used += parser.feed(answer.constData() + at + used, n - used);
            if (parser.state() == State::HeadDone) {
                out.location = parser.location();
                parser.beginBody();
                // Goes back to feed what is left of this piece as body. If the header ended
                // exactly with the piece, the loop ends here and the next piece starts the body.
                continue;
            }
            // A parser that is done or has failed takes nothing more, so without this break the
            // loop would spin on the same bytes.
            if (parser.state() != State::Head && parser.state() != State::Body)
                break;
        }
        at += n;
        if (parser.state() == State::Done || parser.state() == State::Failed)
            break;
    }
    // The end of the connection completes a body that has neither length nor chunks, and makes an
    // unfinished answer Truncated. With closed false an answer has to reach Done by its own
    // framing.
    if (closed)
        parser.endOfInput();
    out.state = parser.state();
    out.failure = parser.failure();
    out.status = parser.status();
    // This empties the parser's body, so it is called once and the result kept.
    out.body = parser.takeBody();
    out.detail = parser.failureDetail();
    return out;
}

// These are 27 bytes. The first case of the next test writes that length out by hand, so the two
// must change together.
const QByteArray json = R"({"notices": [{"id": "n1"}]})";

} // namespace

TEST(HttpResponseParser, ReadsEveryFramingWhicheverWayTheBytesArrive)
{
    // The compressed cases expect the plain json back, so they cover the framing and the decoding
    // at once.
    const QByteArray gz = kvtest::compressed(json, "gzip");
    struct Case
    {
        const char *name;
        QByteArray answer;
        bool closed;     // the connection ends after the answer
        int status;
        QByteArray body;
    };
    // In the chunked case 1A is 26 with a blank after it, and 4 and 26 bytes make the 30 expected.
    // Chunked wins over a Content-Length of 99, which would otherwise leave the answer unfinished.
    // A 204 is complete at its header although it names a length of 5, and an interim 100 is
    // passed over for the 201 behind it.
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
        // Single bytes put a split at every possible place, between a carriage return and its line
        // feed too. Seven cuts across lines and chunks unevenly, and 1 MiB is more than any of
        // these answers, so it arrives whole.
        for (const qint64 piece : {qint64(1), qint64(7), qint64(1) << 20}) {
            SCOPED_TRACE(std::string(c.name) + ", in pieces of " + std::to_string(piece));
            const Read r = parse(c.answer, 1024, piece, c.closed);
            EXPECT_EQ(r.state, State::Done);
            EXPECT_EQ(r.failure, Failure::None);
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(r.body, c.body);
        }
    }
    // This redirect has no length, so its body runs to the end of the connection; closed is true
    // for that reason. Its target has to be known at the end of the header already.
    EXPECT_EQ(parse("HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\n\r\n", 1024, 3, true).location,
              QByteArray("/elsewhere"));
}

TEST(HttpResponseParser, RefusesWhatIsNotAnAnswerOrPassesItsBound)
{
    // 102400 bytes, which is also more than the 64 KiB a header may take, so a header filled to
    // this size goes past the header's own limit.
    constexpr qint64 bound = 100 * 1024;
    const QByteArray endlessLine = "HTTP/1.1 200 OK\r\nX-Endless: " + QByteArray(int(bound), 'x');
    // No line here is long. The 11 bytes of a line times 10240 make 112640, so it is the header as
    // a whole that is counted, not its longest line.
    const QByteArray manyLines = "HTTP/1.1 200 OK\r\n" + QByteArray("X-Line: y\r\n").repeated(int(bound / 10));
    const QByteArray over = QByteArray(int(bound + 1), 'x');
    // 819200 zeros once inflated, but far fewer bytes as sent.
    const QByteArray bomb = kvtest::gzipOfZeros(8 * bound);
    struct Case
    {
        const char *name;
        QByteArray answer;
        Failure failure;
        // It stays 0 when the header itself is refused. Two lengths that differ give 0, while a
        // length of -1 gives 200, so the latter is refused only after the status stands.
        int status;   // as far as it was read
    };
    // Where a failure falls depends on the framing. Three bytes of a promised ten are Truncated,
    // but a gzip stream cut short is Invalid, because without a length the end of the connection
    // is a proper end and it is the stream that is incomplete. A length or chunk size over the
    // bound is refused from the number alone, before a byte of the body, and so is one too long
    // for 64 bits. A chunk line that never ends is Invalid, a trailer that never ends TooLarge.
    const Case cases[] = {
        {"not HTTP", "<html>hello</html>\r\n\r\n", Failure::Invalid, 0},
        {"another version", "HTTP/2 200\r\n\r\n", Failure::Invalid, 0},
        {"a status of letters", "HTTP/1.1 2x0 OK\r\n\r\n", Failure::Invalid, 0},
        {"switching protocols", "HTTP/1.1 101 Switching\r\n\r\n", Failure::Invalid, 0},
        {"a header line without a name", "HTTP/1.1 200 OK\r\nnonsense\r\n\r\n", Failure::Invalid, 0},
        // Whatever the answer holds, its detail holds a short printable excerpt of it.
        {"a long header name of control bytes and a blank",
         "HTTP/1.1 200 OK\r\nX\x1b[2J\x7f" + QByteArray(400, 'n') + " \xff: v\r\n\r\n", Failure::Invalid, 0},
        {"a long content coding of control bytes",
         "HTTP/1.1 200 OK\r\nContent-Encoding: \x1b[2J" + QByteArray(400, 'c') + "\r\n\r\nab", Failure::Invalid, 200},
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
    // The compressed bytes must fit the bound by themselves; otherwise the case would show a limit
    // on what is received, not on what it inflates to.
    ASSERT_LT(bomb.size(), bound);
    for (const Case &c : cases) {
        for (const qint64 piece : {qint64(13), qint64(1) << 20}) {
            SCOPED_TRACE(std::string(c.name) + ", in pieces of " + std::to_string(piece));
            // The connection is reported as ended here, which the Truncated cases need: before
            // that the parser could only wait for more.
            const Read r = parse(c.answer, bound, piece);
            EXPECT_EQ(r.state, State::Failed);
            EXPECT_EQ(r.failure, c.failure);
            EXPECT_EQ(r.status, c.status);
            // A failed answer gives up no part of its body, not even the bytes read before the
            // failure, such as the abc of a promised ten.
            EXPECT_TRUE(r.body.isEmpty());
            // Two cases carry 400 bytes of name or coding, so a detail that quoted the peer in
            // full would break this limit.
            EXPECT_LT(r.detail.size(), 120) << qPrintable(r.detail);
            // Only 0x20 to 0x7e may appear, so escape sequences and bytes above ASCII from a peer
            // do not reach a log or terminal as they are.
            EXPECT_TRUE(std::all_of(r.detail.begin(), r.detail.end(),
                                    [](QChar ch) { return ch.unicode() >= 0x20 && ch.unicode() < 0x7f; }))
                << qPrintable(r.detail);
        }
    }
}

// What a detail shows of a peer's bytes reads back as those bytes and no others: no text
// of the peer's passes for an escaped byte, and it is cut short at its bound.
TEST(HttpResponseParser, AnExcerptShowsEachByteOneWayOnly)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QString shown;
    };
    // At most 64 characters are shown before the dots, and an escape is never cut in two. After 62
    // characters an escaped 0x01 needs 4 and would make 66, so it is left out whole; after 63 a
    // doubled backslash would make 65. The NUL case passes its length because a plain literal
    // would end at that byte.
    const Case cases[] = {
        {"printable text", "gzip, br", QStringLiteral("gzip, br")},
        {"a NUL byte", QByteArray("a\0b", 3), QStringLiteral("a\\x00b")},
        {"the text of an escaped NUL", "a\\x00b", QStringLiteral("a\\\\x00b")},
        {"a backslash at the end", "a\\", QStringLiteral("a\\\\")},
        {"control bytes and one above ASCII", "\x1b[2J\x7f\xff", QStringLiteral("\\x1b[2J\\x7f\\xff")},
        {"past the bound", QByteArray(70, 'x'), QString(64, QLatin1Char('x')) + QStringLiteral("...")},
        {"an escape that would pass the bound", QByteArray(62, 'x') + "\x01",
         QString(62, QLatin1Char('x')) + QStringLiteral("...")},
        {"a doubled backslash that would pass the bound", QByteArray(63, 'x') + "\\",
         QString(63, QLatin1Char('x')) + QStringLiteral("...")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HttpResponseParser::excerpt(c.bytes), c.shown);
    }
}

TEST(HttpResponseParser, ReadsEveryGzipMemberAndNothingAfterACompressedStream)
{
    // A gzip body may hold several members one after the other (gzip(1) writes them so);
    // they are one body. Anything else after the end of a compressed stream is refused,
    // trailing zeros included: a part is never taken for the whole.
    const QByteArray hello = "Hello, world!";
    // Each of these holds the same 13 bytes of text, as gzip, as zlib and as deflate without a
    // wrapper. Both of the latter are sent under the name deflate.
    const QByteArray member = kvtest::compressed(hello, "gzip");
    const QByteArray zlib = kvtest::compressed(hello, "deflate");
    const QByteArray bare = kvtest::compressed(hello, "raw-deflate");
    // The length covers all that is passed in, so bytes added after a stream count as body. With a
    // length of the stream alone the parser would stop before them, as it does in front of EXTRA
    // above, and they would never be judged.
    auto withLength = [](const QByteArray &coding, const QByteArray &body) {
        return "HTTP/1.1 200 OK\r\nContent-Encoding: " + coding + "\r\nContent-Length: "
               + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    };
    struct Case
    {
        const char *name;
        QByteArray answer;
        qint64 bound;
        Failure failure;   // None: read whole
        QByteArray body;
    };
    // The chunked case cuts the second member after 5 bytes, inside its header, so the state of a
    // member has to survive from chunk to chunk. An empty member adds nothing and does not end the
    // body. A second member of only 12 bytes fails the whole, though the first was read in full.
    const Case cases[] = {
        {"two members", withLength("gzip", member + member), 1024, Failure::None, hello + hello},
        {"three members, one empty",
         "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n" + member + kvtest::compressed("", "gzip") + member, 1024,
         Failure::None, hello + hello},
        {"two members in chunks split within the second",
         "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n"
             + QByteArray::number(member.size() + 5, 16) + "\r\n" + member + member.left(5) + "\r\n"
             + QByteArray::number(member.size() - 5, 16) + "\r\n" + member.mid(5) + "\r\n0\r\n\r\n",
         1024, Failure::None, hello + hello},
        {"members inflating past the bound together", withLength("gzip", member + member), 20, Failure::TooLarge, ""},
        {"a second member cut short", withLength("gzip", member + member.left(12)), 1024, Failure::Invalid, ""},
        {"bytes after the gzip member", withLength("gzip", member + "garbage"), 1024, Failure::Invalid, ""},
        {"zeros after the gzip member", withLength("gzip", member + QByteArray(8, '\0')), 1024, Failure::Invalid, ""},
        {"a zlib stream after the gzip member", withLength("gzip", member + zlib), 1024, Failure::Invalid, ""},
        {"bytes after the zlib stream", withLength("deflate", zlib + "xx"), 1024, Failure::Invalid, ""},
        {"a second zlib stream", withLength("deflate", zlib + zlib), 1024, Failure::Invalid, ""},
        {"bytes after the bare deflate stream", withLength("deflate", bare + "xx"), 1024, Failure::Invalid, ""},
        {"bytes after the member, to the end of the connection",
         "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n" + member + "\n", 1024, Failure::Invalid, ""},
    };
    for (const Case &c : cases) {
        // With one large read the end of a member falls in the middle of the data; with single
        // bytes it falls between two reads, where the parser cannot know yet whether more will
        // follow.
        for (const qint64 read : {qint64(1), qint64(7), qint64(1) << 20}) {
            SCOPED_TRACE(std::string(c.name) + ", in reads of " + std::to_string(read));
            const Read r = parse(c.answer, c.bound, read);
            // Each case names only its failure; the state follows from it, Done for None and
            // Failed for the others.
            EXPECT_EQ(r.state, c.failure == Failure::None ? State::Done : State::Failed);
            EXPECT_EQ(r.failure, c.failure);
            EXPECT_EQ(r.body, c.body);
        }
    }
}

TEST(HttpResponseParser, ReadsHeaderFieldsByTheirExactNames)
{
    // No whitespace may stand between a field's name and its colon: such a field is not
    // the one its name looks like, and an answer that holds one is refused. A length
    // given as a list of one value is that value.
    const QByteArray hello = "Hello, world!";
    struct Case
    {
        const char *name;
        // Each line brings its own line end, and the blank line is added where the answer is put
        // together below.
        QByteArray header;   // between the status line and the blank line
        QByteArray rest;
        Failure failure;     // None: read whole
        QByteArray body;
    };
    // The first case shows why a blank before the colon is refused. Taken as Transfer-Encoding the
    // body would be hello; passed over, the length of 5 would give the bytes 5, CR, LF, h, e. In a
    // list the equal values fold into one, so 13, 13 reads 13 bytes and leaves the word more
    // untaken, while 13, 14 has no single answer. An empty element is skipped, but a field with no
    // value at all is refused.
    const Case cases[] = {
        {"a transfer coding with a blank before its colon", "Transfer-Encoding : chunked\r\nContent-Length: 5\r\n",
         "5\r\nhello\r\n0\r\n\r\n", Failure::Invalid, ""},
        {"a length with a blank before its colon", "Content-Length : 3\r\n", "abcdef", Failure::Invalid, ""},
        {"a length with a tab before its colon", "Content-Length\t: 3\r\n", "abc", Failure::Invalid, ""},
        {"another field with a blank before its colon", "Server : x\r\nContent-Length: 3\r\n", "abc", Failure::Invalid,
         ""},
        {"a length with a form feed before its colon", "Content-Length\f: 3\r\n", "abc", Failure::Invalid, ""},
        {"a name with a blank within", "Content Length: 3\r\n", "abc", Failure::Invalid, ""},
        {"a list of one length twice", "Content-Length: 13, 13\r\n", hello + "more", Failure::None, hello},
        {"a list and a field of one length", "Content-Length: 13,13\r\nContent-Length: 13\r\n", hello, Failure::None,
         hello},
        {"a list with an empty element", "Content-Length: , 13\r\n", hello, Failure::None, hello},
        {"a list of two lengths", "Content-Length: 13, 14\r\n", hello + "x", Failure::Invalid, ""},
        {"a list of lengths and words", "Content-Length: 13, x\r\n", hello, Failure::Invalid, ""},
        {"a length without a value", "Content-Length:\r\n", "abc", Failure::Invalid, ""},
        {"names in any case", "content-LENGTH: 3\r\nX-Other:x\r\n", "abc", Failure::None, "abc"},
    };
    for (const Case &c : cases) {
        for (const qint64 read : {qint64(1), qint64(1) << 20}) {
            SCOPED_TRACE(std::string(c.name) + ", in reads of " + std::to_string(read));
            const Read r = parse("HTTP/1.1 200 OK\r\n" + c.header + "\r\n" + c.rest, 1024, read);
            // As in the test before, the expected state is worked out from the failure.
            EXPECT_EQ(r.state, c.failure == Failure::None ? State::Done : State::Failed);
            EXPECT_EQ(r.failure, c.failure);
            EXPECT_EQ(r.body, c.body);
        }
    }
}

TEST(HttpResponseParser, StopsTakingBytesWhereItsPartEnds)
{
    // At the end of the header the caller decides (a redirect is not read on); at the end
    // of the answer the rest is not part of it; past the bound not one byte more is taken.
    HttpResponseParser parser(8);
    const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef";
    // The header is 38 bytes: 17 for the status line, 19 for the length and 2 for the blank line.
    // feed() must return just that, though body bytes follow in the same call.
    const qint64 head = answer.indexOf("abc");
    EXPECT_EQ(parser.feed(answer), head);
    EXPECT_EQ(parser.state(), State::HeadDone);
    EXPECT_EQ(parser.status(), 200);
    parser.beginBody();
    // Six bytes are offered and three taken. The return value is how a caller learns that def is
    // not part of this answer.
    EXPECT_EQ(parser.feed(answer.mid(head)), 3);
    EXPECT_EQ(parser.state(), State::Done);
    EXPECT_EQ(parser.takeBody(), QByteArray("abc"));
    // The body was handed over by the call before, so a second one finds nothing.
    EXPECT_TRUE(parser.takeBody().isEmpty());

    // The header may take 64 KiB however small the body's bound.
    HttpResponseParser small(8);
    const QByteArray status = "HTTP/1.1 200 OK\r\nX: ";
    // Fills the header up to exactly 65536 bytes: 20 for the start and 65516 of x, with no line
    // end. All of it is taken and the parser still waits in Head; the next byte is refused with a
    // return of 0, so the limit itself is allowed and one more is not.
    const QByteArray fill(int(64 * 1024 - status.size()), 'x');
    EXPECT_EQ(small.feed(status + fill), status.size() + fill.size());
    EXPECT_EQ(small.state(), State::Head);
    EXPECT_EQ(small.feed("y"), 0);
    EXPECT_EQ(small.state(), State::Failed);
    EXPECT_EQ(small.failure(), Failure::TooLarge);
}

namespace {

// An outcome as parser_corpus_outcomes.txt writes it: state, failure, status, body bytes,
// body SHA-256 ("-" when the answer failed).
QString corpusOutcomeLine(const parsersplit::Outcome &o)
{
    // Both arrays are indexed by the number of the enum value, so they must follow the order in
    // which State and Failure are declared. A value put in between would shift the names, and one
    // added at the end would read past the array.
    static const char *const states[] = {"Head", "HeadDone", "Body", "Done", "Failed"};
    static const char *const failures[] = {"None", "TooLarge", "Invalid", "Truncated"};
    // The dash keeps the line at five columns when there is no whole body to hash.
    const QByteArray hash = o.state == State::Done
                                ? QCryptographicHash::hash(o.body, QCryptographicHash::Sha256).toHex()
                                : QByteArray("-");
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(QLatin1String(states[int(o.state)]), QLatin1String(failures[int(o.failure)]))
        .arg(o.status)
        .arg(o.body.size())
        .arg(QString::fromLatin1(hash));
}

} // namespace

TEST(HttpResponseParser, ReadsEveryCorpusAnswerAlikeWhicheverWayItIsSplit)
{
    // The fuzzer's corpus: normal answers and the ones that once went wrong, each read
    // whole, byte by byte and in uneven reads, under a small and a larger bound, and
    // read as the table beside it says (the same in every split, so read whole here).
    const QDir dir(QStringLiteral(KV_TESTS_SOURCE_DIR "/online/fixtures/parser_corpus"));
    const QStringList names = dir.entryList(QDir::Files);
    // A missing or empty directory gives an empty list, and the loop below would then pass without
    // reading anything.
    ASSERT_GE(names.size(), 30);
    QFile tableFile(QStringLiteral(KV_TESTS_SOURCE_DIR "/online/fixtures/parser_corpus_outcomes.txt"));
    ASSERT_TRUE(tableFile.open(QIODevice::ReadOnly | QIODevice::Text));
    QHash<QString, QString> table;   // "file bound" -> the outcome's line
    for (const QByteArray &raw : tableFile.readAll().split('\n')) {
        // Trims the line and folds runs of blanks into one, so the table may be aligned in
        // columns.
        const QString line = QString::fromUtf8(raw).simplified();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList columns = line.split(QLatin1Char(' '));
        // File, bound and the five columns of an outcome. File names in the corpus can therefore
        // hold no blanks.
        ASSERT_EQ(columns.size(), 7) << line.toStdString();
        // Catches a line left behind after its file was renamed or removed; the loop over the
        // files would never look at it.
        ASSERT_TRUE(names.contains(columns[0])) << "a line for no answer: " << line.toStdString();
        const QString key = columns[0] + QLatin1Char(' ') + columns[1];
        ASSERT_FALSE(table.contains(key)) << "two lines for " << key.toStdString();
        // Drops the file and the bound and joins the rest with single blanks, the very form
        // corpusOutcomeLine() gives, so the two compare as text.
        table.insert(key, columns.mid(2).join(QLatin1Char(' ')));
    }
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray answer = file.readAll();
        // The text returned names what differed between the splits; empty means that they all
        // agreed.
        EXPECT_EQ(parsersplit::check(answer).toStdString(), "");
        for (const qint64 bound : parsersplit::Bounds) {
            QString problem;
            // A single part one byte longer than the answer, so it is read in one go, and the size
            // is above 0 even for an empty file.
            const parsersplit::Outcome whole = parsersplit::readInParts(answer, bound, {answer.size() + 1}, problem);
            const QString key = name + QLatin1Char(' ') + QString::number(bound);
            // A file without its lines: what the parser reads is shown, to be checked
            // against what the bytes say before it goes into the table.
            EXPECT_TRUE(table.contains(key)) << "no line for " << key.toStdString() << "; it reads as "
                                             << corpusOutcomeLine(whole).toStdString();
            // A missing key gives an empty string and fails here as well. Neither check stops the
            // test, so one run shows all the files and bounds that still lack a line.
            EXPECT_EQ(corpusOutcomeLine(whole).toStdString(), table.value(key).toStdString()) << "bound " << bound;
        }
    }
}
