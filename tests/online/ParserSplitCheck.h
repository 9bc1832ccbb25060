#pragma once
// Reads one answer with HttpResponseParser whole, byte by byte and in uneven reads whose sizes come
// from the answer's own bytes, under a small and a larger bound, and tells what went wrong:
// a parser that stops taking bytes while it still reads, keeps more than its bound, ends
// in a state other than Done or Failed, tells more of the bytes in its failure's detail
// than a short printable excerpt, or comes to another outcome (state, failure, status,
// location, body, bytes taken) for another split. The fuzzer and the corpus test
// share it.
#include <QByteArray>
#include <QList>
#include <QString>

#include <algorithm>
#include <limits>

#include "online/HttpResponseParser.h"

namespace parsersplit {

// The bounds every answer is read under: one smaller than most bodies, one larger.
inline constexpr qint64 Bounds[] = {48, 64 * 1024};

struct Outcome
{
    HttpResponseParser::State state = HttpResponseParser::State::Head;
    HttpResponseParser::Failure failure = HttpResponseParser::Failure::None;
    int status = 0;
    QByteArray location;
    QByteArray body;
    qint64 taken = -1;   // how much of the input the answer took (once Done)

    bool operator==(const Outcome &) const = default;
};

inline QString describe(const Outcome &o)
{
    return QStringLiteral("state %1, failure %2, status %3, %4 body bytes, taken %5")
        .arg(int(o.state))
        .arg(int(o.failure))
        .arg(o.status)
        .arg(o.body.size())
        .arg(o.taken);
}

// Hands the input over in reads of the sizes `sizes` gives in turn; the connection ends
// after the last byte. A broken rule goes to `problem`.
inline Outcome readInParts(const QByteArray &input, qint64 bound, const QList<qint64> &sizes, QString &problem)
{
    using State = HttpResponseParser::State;
    HttpResponseParser parser(bound);
    // The header (and a trailer) may take the bound, at least 64 KiB, and the body the bound.
    const qint64 held = bound + std::max<qint64>(bound, 64 * 1024);
    Outcome out;
    qint64 at = 0;
    qsizetype turn = 0;
    auto reading = [&parser] { return parser.state() == State::Head || parser.state() == State::Body; };
    while (at < input.size() && problem.isEmpty()) {
        const qint64 n = std::min<qint64>(sizes.at(turn++ % sizes.size()), input.size() - at);
        qint64 used = 0;
        while (used < n) {
            const qint64 took = parser.feed(input.constData() + at + used, n - used);
            if (took < 0 || took > n - used) {
                problem = QStringLiteral("took %1 of %2 bytes").arg(took).arg(n - used);
                return out;
            }
            used += took;
            if (parser.heldBytes() > held) {
                problem = QStringLiteral("holds %1 bytes, over %2").arg(parser.heldBytes()).arg(held);
                return out;
            }
            if (parser.state() == State::HeadDone) {
                out.location = parser.location();
                parser.beginBody();
                continue;
            }
            if (!reading())
                break;
            if (took == 0) {
                problem = QStringLiteral("took nothing while reading");
                return out;
            }
        }
        at += used;
        if (!reading())
            break;
    }
    parser.endOfInput();
    out.state = parser.state();
    out.failure = parser.failure();
    out.status = parser.status();
    if (out.state == State::Done)
        out.taken = at;
    out.body = parser.takeBody();
    if (out.state != State::Done && out.state != State::Failed)
        problem = QStringLiteral("neither done nor failed after the end: %1").arg(describe(out));
    else if ((out.state == State::Failed) != (out.failure != HttpResponseParser::Failure::None))
        problem = QStringLiteral("a failure that does not match the state: %1").arg(describe(out));
    else if (out.body.size() > bound)
        problem = QStringLiteral("a body of %1 bytes over the bound %2").arg(out.body.size()).arg(bound);
    else if (const QString detail = parser.failureDetail();
             detail.size() > 160 || std::any_of(detail.begin(), detail.end(), [](QChar c) {
                 return c.unicode() < 0x20 || c.unicode() >= 0x7f;
             }))
        problem = QStringLiteral("a detail of more than a short printable excerpt: %1 characters").arg(detail.size());
    return out;
}

// Empty when every way of reading the input agrees and keeps every rule.
inline QString check(const QByteArray &input)
{
    // Read sizes from the input itself: from its end backwards (1..29 bytes), and from its
    // start (1..5 bytes).
    QList<qint64> uneven;
    QList<qint64> small;
    for (qsizetype i = 0; i < std::min<qsizetype>(input.size(), 32); ++i) {
        uneven.append(1 + (uchar(input.at(input.size() - 1 - i)) * 7 + i) % 29);
        small.append(1 + uchar(input.at(i)) % 5);
    }
    if (uneven.isEmpty())
        uneven = small = {1};
    const QList<QList<qint64>> splits = {{std::numeric_limits<qint64>::max()}, {1}, uneven, small};
    for (const qint64 bound : Bounds) {
        QString problem;
        const Outcome whole = readInParts(input, bound, splits.first(), problem);
        if (!problem.isEmpty())
            return QStringLiteral("bound %1, whole: %2").arg(bound).arg(problem);
        for (qsizetype s = 1; s < splits.size(); ++s) {
            const Outcome split = readInParts(input, bound, splits.at(s), problem);
            if (!problem.isEmpty())
                return QStringLiteral("bound %1, split %2: %3").arg(bound).arg(s).arg(problem);
            if (!(split == whole))
                return QStringLiteral("bound %1, split %2 reads \"%3\" where whole reads \"%4\"")
                    .arg(bound)
                    .arg(s)
                    .arg(describe(split), describe(whole));
        }
    }
    return {};
}

} // namespace parsersplit
