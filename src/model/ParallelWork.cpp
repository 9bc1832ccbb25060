#include "model/ParallelWork.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace ParallelWork {

void forRanges(qsizetype count, const std::function<void(qsizetype begin, qsizetype end)> &work)
{
    // Ranges small enough to share the work out evenly, large enough that taking one
    // costs nothing next to it.
    constexpr qsizetype rangeSize = 32;
    const qsizetype ranges = (count + rangeSize - 1) / rangeSize;
    const int threads = int(std::min<qsizetype>({4, std::max(1, QThread::idealThreadCount()), ranges}));
    if (threads <= 1) {
        if (count > 0)
            work(0, count);
        return;
    }
    std::atomic<qsizetype> next{0};
    const auto take = [&] {
        for (qsizetype r; (r = next.fetch_add(1)) < ranges;)
            work(r * rangeSize, std::min(count, (r + 1) * rangeSize));
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    for (int i = 1; i < threads; ++i)
        helpers.emplace_back(take);
    take();
    for (std::thread &t : helpers)
        t.join();
}

} // namespace ParallelWork
