#pragma once
// Gives back, once the program has gone idle, memory that idle time does not need: the
// allocator's free pages (the wheel's frosted backdrop and the windows' drawing leave
// megabytes of freed blocks behind), and the pages of font files that drawing the windows
// touched. Font pages stay in the system's file cache, so the next drawing finds them
// again without reading the disk; only this process stops holding them.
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

    // Trims the allocator and drops this process's font pages. Takes about a millisecond;
    // call it when nothing is being drawn.
    static Released releaseNow();

    // The address range of one line of /proc/self/maps when it maps a font file read-only
    // (so dropping its pages loses nothing); nothing for any other mapping.
    static std::optional<std::pair<std::uintptr_t, std::uintptr_t>> fontMapping(QByteArrayView mapsLine);
};
