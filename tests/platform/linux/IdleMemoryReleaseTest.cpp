/*
 * Tests how IdleMemoryRelease picks font mappings out of the process's memory map and drops their
 * resident pages. The first test feeds single map lines to fontMapping(). The second maps two real
 * files, lets releaseNow() run over the whole process and reads /proc/self/smaps to see what left
 * memory, then checks that no content was lost.
 */
#include "platform/linux/IdleMemoryRelease.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

TEST(IdleMemoryRelease, TakesOnlyReadOnlyPrivateFontMappings)
{
    struct Case
    {
        const char *line;
        bool isFont;
    };
    // Only the permissions r--p together with a font file name pass. The name may contain spaces,
    // and its suffix matches in either case, as .OTF shows.
    const Case cases[] = {
        {"7f0000000000-7f0000500000 r--p 00000000 08:01 123 /usr/share/fonts/truetype/wqy/wqy-microhei.ttc", true},
        {"7f0000000000-7f0000001000 r--p 00000000 08:01 123 /usr/share/fonts/opentype/Noto Sans CJK.OTF", true},
        {"7f0000000000-7f0000001000 r--p 00000000 08:01 123 /home/u/.fonts/a.woff2", true},
        // Writable or shared: dropping pages could lose data or touch another process.
        {"7f0000000000-7f0000001000 rw-p 00000000 08:01 123 /usr/share/fonts/a.ttf", false},
        {"7f0000000000-7f0000001000 r--s 00000000 08:01 123 /usr/share/fonts/a.ttf", false},
        // Not fonts, or not a file any more.
        {"7f0000000000-7f0000001000 r--p 00000000 08:01 123 /usr/lib/x86_64-linux-gnu/libQt6Gui.so.6", false},
        {"7f0000000000-7f0000001000 r-xp 00000000 08:01 123 /usr/share/fonts/a.ttf", false},
        {"7f0000000000-7f0000001000 r--p 00000000 08:01 123 /tmp/a.ttf (deleted)", false},
        {"7f0000000000-7f0000001000 r--p 00000000 00:00 0 [heap]", false},
        {"7f0000000000-7f0000001000 r--p 00000000 00:00 0", false},
        {"garbage", false},
        {"", false},
    };
    for (const Case &c : cases) {
        const auto range = IdleMemoryRelease::fontMapping(c.line);
        EXPECT_EQ(range.has_value(), c.isFont) << c.line;
        if (range) {
            // Every accepted line starts at this address, so the hex start must be parsed exactly;
            // of the end it is only asked that it lies higher.
            EXPECT_EQ(range->first, 0x7f0000000000u);
            EXPECT_GT(range->second, range->first);
        }
    }
}

// Resident kilobytes of the mapping that starts at `start`, from /proc/self/smaps.
long residentKiB(const void *start)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    // In smaps each mapping begins with a line "start-end ..." in hex, followed by its own
    // figures. The search matches the start address with its dash, then takes the first Rss line
    // after it. -1 means that the file could not be read or no mapping starts there.
    const QByteArray head = QByteArray::number(reinterpret_cast<quintptr>(start), 16) + '-';
    bool inside = false;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        if (line.startsWith(head))
            inside = true;
        else if (inside && line.startsWith("Rss:"))
            return line.mid(4).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Unmaps at the end of the scope, also when a failed ASSERT leaves the test early. mmap() signals
// failure with MAP_FAILED and not with null, hence the comparison. Do not copy it, as both copies
// would unmap the same range.
struct Mapping
{
    void *data = MAP_FAILED;
    size_t size = 0;
    ~Mapping()
    {
        if (data != MAP_FAILED)
            ::munmap(data, size);
    }
};

TEST(IdleMemoryRelease, DropsFontPagesAndKeepsTheirContentAndWrittenPages)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr size_t size = 64 * 4096;
    QByteArray content(size, '\0');
    for (size_t i = 0; i < size; ++i)
        content[qsizetype(i)] = char(i * 7 + 3);
    const QString fontPath = dir.filePath(QStringLiteral("sample.ttf"));
    const QString editedPath = dir.filePath(QStringLiteral("edited.ttf"));
    for (const QString &path : {fontPath, editedPath}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(content), qint64(size));
    }

    // A font as the font engine maps it, read all through.
    const int fd = ::open(QFile::encodeName(fontPath).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    Mapping font;
    font.size = size;
    // The mapping keeps its own hold on the file, so the descriptor can be closed right after.
    font.data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    ASSERT_NE(font.data, MAP_FAILED);
    // A private mapping that was written to: its pages hold data the file does not have.
    const int editedFd = ::open(QFile::encodeName(editedPath).constData(), O_RDONLY);
    ASSERT_GE(editedFd, 0);
    Mapping edited;
    edited.size = size;
    // Writing is allowed although the file was opened read-only, because a private mapping puts
    // changes into its own copy of the page.
    edited.data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, editedFd, 0);
    ::close(editedFd);
    ASSERT_NE(edited.data, MAP_FAILED);
    static_cast<char *>(edited.data)[100] = 'X';

    // Reading one byte per 4096 brings each page into memory. The pattern repeats every 256 bytes,
    // so each of the 64 reads gives 3 and the sum is 192.
    long sum = 0;
    for (size_t i = 0; i < size; i += 4096)
        sum += static_cast<const char *>(font.data)[i];
    ASSERT_NE(sum, 1); // keeps the reads
    // The mapping is 256 KiB, so at least 128 must be resident; otherwise the zero expected after
    // the release would prove nothing.
    ASSERT_GE(residentKiB(font.data), long(size / 1024) / 2);

    const IdleMemoryRelease::Released released = IdleMemoryRelease::releaseNow(false);
    // A lower bound only, since the process may have other fonts mapped that are released as well.
    EXPECT_GE(released.fontBytes, (long long)size);
    EXPECT_EQ(residentKiB(font.data), 0);
    // Read back from the file, unchanged.
    EXPECT_EQ(QByteArray(static_cast<const char *>(font.data), qsizetype(size)), content);
    // The changed byte exists only in memory; dropping its page would bring back the value from
    // the file.
    EXPECT_EQ(static_cast<const char *>(edited.data)[100], 'X');
}

} // namespace
