/*
 * Feeds a bounded output buffer with a known byte stream and checks what it keeps: the whole
 * stream while it fits, otherwise a fixed marker followed by the stream's newest bytes. One
 * parameterised test runs a table of cases, checks the bound after each append and compares the
 * final snapshot with the stream the test built alongside.
 */
#include "actions/BoundedProcessOutputBuffer.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

const QByteArray marker = QStringLiteral("[输出已截断，仅保留末尾]\n").toUtf8();

// The letter depends on the position in the stream, not in the chunk, so a chunk made with the
// bytes written so far as offset carries on the alphabet: pattern(3, 25) gives "zab". A tail kept
// from the wrong place then differs, unless it is off by a multiple of 26.
QByteArray pattern(qsizetype size, qsizetype offset = 0)
{
    QByteArray out(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char('a' + (i + offset) % 26);
    return out;
}

TEST(ProcessOutputBuffer, MarkerIsThirtySixBytesEndingInLineFeed)
{
    EXPECT_EQ(BoundedProcessOutputBuffer::markerData(), marker);
    // Eleven three-byte characters, two brackets and the line feed: 33 + 2 + 1.
    EXPECT_EQ(marker.size(), 36);
    EXPECT_TRUE(marker.endsWith('\n'));
}

struct BufferCase
{
    const char *name;
    qsizetype maxBytes;
    std::vector<qsizetype> chunks; // sizes written in order, as one continuous stream
    bool truncated;
    // With a maximum of 100 this is 100 - 36 = 64.
    qsizetype keptTail;            // bytes of the stream's end that follow the marker
    qsizetype markerPrefix;        // for tiny maxima: bytes of the marker alone
};

// gtest finds this by argument-dependent lookup and prints the case's name instead of the struct's
// raw bytes.
void PrintTo(const BufferCase &c, std::ostream *os) { *os << c.name; }

class ProcessOutputBufferCases : public ::testing::TestWithParam<BufferCase> {};

TEST_P(ProcessOutputBufferCases, KeepsNewestBytesWithinBound)
{
    const BufferCase &c = GetParam();
    BoundedProcessOutputBuffer buffer(c.maxBytes);
    QByteArray stream;
    for (qsizetype size : c.chunks) {
        const QByteArray chunk = pattern(size, stream.size());
        buffer.append(chunk);
        stream += chunk;
        // A maximum of 0 or below behaves as 1, so the expected bound never drops under one byte.
        const qsizetype bound = std::max<qsizetype>(c.maxBytes, 1);
        ASSERT_LE(buffer.heldBytes(), bound) << c.name;
        ASSERT_LE(buffer.snapshot().size(), bound) << c.name;
    }
    EXPECT_EQ(buffer.wasTruncated(), c.truncated) << c.name;
    const QByteArray snap = buffer.snapshot();
    if (!c.truncated) {
        EXPECT_EQ(snap, stream) << c.name;
    } else if (c.markerPrefix > 0) {
        EXPECT_EQ(snap, marker.left(c.markerPrefix)) << c.name;
    } else {
        EXPECT_EQ(snap, marker + stream.right(c.keptTail)) << c.name;
    }
}

const qsizetype MiB = 1024 * 1024;

INSTANTIATE_TEST_SUITE_P(
    Table, ProcessOutputBufferCases,
    ::testing::Values(
        BufferCase{"nothing", MiB, {}, false, 0, 0},
        BufferCase{"empty chunks ignored", 8, {0, 0}, false, 0, 0},
        BufferCase{"exactly the maximum", MiB, {MiB}, false, 0, 0},
        BufferCase{"maximum in small chunks", MiB, {1000, MiB - 1000}, false, 0, 0},
        BufferCase{"one byte more", MiB, {MiB + 1}, true, MiB - 36, 0},
        BufferCase{"one byte more, split", MiB, {MiB, 1}, true, MiB - 36, 0},
        BufferCase{"many chunks after truncation", 100, {60, 60, 7, 300, 5}, true, 64, 0},
        BufferCase{"huge chunk then small", 100, {5000, 3}, true, 64, 0},
        BufferCase{"maximum 0 acts as 1", 0, {1}, false, 0, 0},
        BufferCase{"maximum 0 truncated", 0, {2}, true, 0, 1},
        BufferCase{"negative maximum truncated", -5, {3}, true, 0, 1},
        BufferCase{"maximum below marker size", 10, {11, 4}, true, 0, 10},
        BufferCase{"maximum equal to marker size", 36, {37}, true, 0, 36}),
    [](const auto &info) {
        // gtest rejects test names with spaces or punctuation: "one byte more, split" becomes
        // "one_byte_more__split". Case names must still differ after this replacement.
        std::string name = info.param.name;
        for (char &ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

} // namespace
