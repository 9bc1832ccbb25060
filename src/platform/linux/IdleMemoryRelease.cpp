#include "platform/linux/IdleMemoryRelease.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <malloc.h>
#include <sys/mman.h>

namespace {

bool isFontFile(QByteArrayView path)
{
    static const char *const suffixes[] = {".ttf", ".ttc", ".otf", ".otc", ".pfb", ".pcf", ".woff", ".woff2"};
    const QByteArray lower = path.toByteArray().toLower();
    for (const char *suffix : suffixes)
        if (lower.endsWith(suffix))
            return true;
    return false;
}

} // namespace

std::optional<std::pair<std::uintptr_t, std::uintptr_t>> IdleMemoryRelease::fontMapping(QByteArrayView mapsLine)
{
    // "start-end perms offset dev inode path"
    const QList<QByteArray> fields = mapsLine.toByteArray().simplified().split(' ');
    if (fields.size() < 6)
        return std::nullopt;
    const QByteArray &perms = fields[1];
    // Read-only and private: nothing in it was ever written, so its pages can be dropped
    // and read back from the file. A shared or writable mapping is never touched.
    if (perms != "r--p")
        return std::nullopt;
    const QByteArray path = fields.mid(5).join(' ');
    if (!path.startsWith('/') || path.endsWith("(deleted)") || !isFontFile(path))
        return std::nullopt;
    const QList<QByteArray> range = fields[0].split('-');
    if (range.size() != 2)
        return std::nullopt;
    bool okStart = false, okEnd = false;
    const std::uintptr_t start = range[0].toULongLong(&okStart, 16);
    const std::uintptr_t end = range[1].toULongLong(&okEnd, 16);
    if (!okStart || !okEnd || end <= start)
        return std::nullopt;
    return std::make_pair(start, end);
}

IdleMemoryRelease::Released IdleMemoryRelease::releaseNow(bool trimHeap)
{
    Released released;
    if (trimHeap)
        released.heapTrimmed = ::malloc_trim(0) != 0;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text))
        return released;
    // Read the whole list first: advising while reading could change what is read.
    const QList<QByteArray> lines = maps.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const auto range = fontMapping(line);
        if (!range)
            continue;
        const std::size_t length = range->second - range->first;
        if (::madvise(reinterpret_cast<void *>(range->first), length, MADV_DONTNEED) == 0)
            released.fontBytes += static_cast<long long>(length);
    }
    return released;
}
