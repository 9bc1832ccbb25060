// Processor time of HttpResponseParser on answers as large as the default bound (4 MiB)
// lets them be: a header of many short fields of one name (each a list the parser joins),
// a body by length, in chunks and gzip-inflated, each handed over in the socket's 64 KiB
// reads. Prints, per answer, how it ended and the seconds it took (the best of the runs).
//
//   http_response_parser_bench [runs=3]
//
// Prints figures; it is not a test.
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <zlib.h>

#include "online/HttpResponseParser.h"
#include "online/NetworkRequest.h"

namespace {

// Both the size the generated headers are filled up to and the limit given to each parser, so the
// answers press right against what the parser accepts.
constexpr qint64 Bound = NetworkRequest::DefaultMaxBodyBytes;

// Repeats one field until another would push the answer past Bound, keeping 2 bytes back for the
// closing blank line. For Content-Length a line is 18 bytes after a 17-byte status line, so 233015
// fields fit and the answer is 4194289 bytes.
QByteArray manyFields(const QByteArray &name)
{
    QByteArray answer = "HTTP/1.1 200 OK\r\n";
    const QByteArray line = name + ":1\r\n";
    while (answer.size() + line.size() + 2 <= Bound)
        answer += line;
    return answer + "\r\n";
}

QByteArray gzipped(const QByteArray &data)
{
    z_stream z{};
    // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer instead of its
    // own.
    deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // A buffer of deflateBound size lets the single Z_FINISH call below complete without a loop;
    // it is cut to total_out afterwards.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

const char *ending(const HttpResponseParser &parser)
{
    switch (parser.state()) {
    case HttpResponseParser::State::Done:
        return "done";
    case HttpResponseParser::State::Failed:
        return parser.failure() == HttpResponseParser::Failure::TooLarge ? "too large" : "failed";
    default:
        return "unfinished";
    }
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const QByteArray body(int(Bound - 1024), 'x');
    QByteArray chunks = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // The 4193280-byte body gives 1023 chunks of size "1000" in hex and a last one of "c00" (3072
    // bytes).
    for (qsizetype at = 0; at < body.size(); at += 4096)
        chunks += QByteArray::number(std::min<qsizetype>(4096, body.size() - at), 16) + "\r\n" + body.mid(at, 4096) + "\r\n";
    // The zero-size chunk and the empty line after it end a chunked body.
    chunks += "0\r\n\r\n";
    const QByteArray gz = gzipped(body);
    const struct
    {
        const char *name;
        QByteArray answer;
    } answers[] = {
        {"header of Transfer-Encoding fields", manyFields("Transfer-Encoding")},
        {"header of Content-Encoding fields", manyFields("Content-Encoding")},
        {"header of Content-Length fields", manyFields("Content-Length")},
        {"body by length", "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body},
        {"body in 4 KiB chunks", chunks},
        {"gzip body", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n" + gz},
    };
    std::printf("bound %lld bytes, best of %d runs\n", static_cast<long long>(Bound), runs);
    for (const auto &a : answers) {
        // Negative means no run has been timed yet, so the first run's time is taken as it is.
        double best = -1;
        const char *end = "";
        for (int run = 0; run < runs; ++run) {
            HttpResponseParser parser(Bound);
            QElapsedTimer timer;
            timer.start();
            for (qsizetype at = 0; at < a.answer.size();) {
                const qsizetype n = std::min<qsizetype>(64 * 1024, a.answer.size() - at);
                qsizetype used = 0;
                // feed may take less than it is offered, as when the head ends inside a read; the
                // rest is offered again after beginBody. The loop ends only if feed makes progress
                // while the state is Head or Body.
                while (used < n) {
                    used += qsizetype(parser.feed(a.answer.constData() + at + used, n - used));
                    if (parser.state() == HttpResponseParser::State::HeadDone)
                        parser.beginBody();
                    else if (parser.state() != HttpResponseParser::State::Head
                             && parser.state() != HttpResponseParser::State::Body)
                        break;
                }
                at += n;
                // The break above leaves only the inner loop, so the state is tested again to stop
                // reading once the parser has finished or failed.
                if (parser.state() != HttpResponseParser::State::Head && parser.state() != HttpResponseParser::State::Body)
                    break;
            }
            // The gzip answer has neither a length nor chunks, so only the end of input marks
            // where its body stops.
            parser.endOfInput();
            const double seconds = double(timer.nsecsElapsed()) / 1e9;
            best = best < 0 ? seconds : std::min(best, seconds);
            end = ending(parser);
        }
        std::printf("%-36s %8.3f s  %s (%lld bytes)\n", a.name, best, end, static_cast<long long>(a.answer.size()));
    }
    return 0;
}
