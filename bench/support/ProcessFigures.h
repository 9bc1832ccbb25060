#pragma once
// What /proc tells of a process the benchmarks started: its resident memory and the time
// its threads spent on the processor. Plain C++ without Qt, for the probes that are plain
// X clients (bench/footprint_bench.sh builds menu_map_latency on its own).
#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace benchfigures {

// VmRSS of pid in KiB (-1: unknown).
inline long residentKiB(long pid)
{
    if (pid <= 0)
        return -1;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// Nanoseconds on the processor of every thread of pid so far (-1: unknown).
inline long long processorNs(long pid)
{
    if (pid <= 0)
        return -1;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(tasks.c_str());
    if (!dir)
        return -1;
    long long total = 0;
    while (const dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
        long long ns = 0;
        if (stat >> ns)
            total += ns;
    }
    closedir(dir);
    return total;
}

} // namespace benchfigures
