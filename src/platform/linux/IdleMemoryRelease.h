#pragma once
// Gives back, once the program has gone idle, memory that idle time does not need: the
// pages of font files that drawing touched, and on request the allocator's free pages
// (a closed window leaves megabytes of freed blocks behind). Font pages stay in the
// system's file cache, so the next drawing finds them again without reading the disk;
// only this process stops holding them.
//
// The free pages that opening the wheel reuses are better kept: given back, the next
// opening must fault them in again, which measured 15-25 ms slower on a loaded machine.
#include <QByteArrayView>

#include <cstdint>
#include <optional>
#include <utility>

class IdleMemoryRelease
{
public:
    struct Released
    {
        long long fontBytes = 0; // font pages this process no longer holds
        bool heapTrimmed = false;
    };

    // Drops this process's font pages and, with trimHeap, trims the allocator. Takes
    // about a millisecond; call it when nothing is being drawn.
    static Released releaseNow(bool trimHeap);

    // The address range of one line of /proc/self/maps when it maps a font file read-only
    // (so dropping its pages loses nothing); nothing for any other mapping.
    static std::optional<std::pair<std::uintptr_t, std::uintptr_t>> fontMapping(QByteArrayView mapsLine);
};
