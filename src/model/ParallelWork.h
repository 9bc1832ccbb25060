#pragma once
// Work on thousands of independent records (a restore's profiles, decoded and encoded)
// shared among a few threads while the calling thread waits for them.
#include <QtGlobal>

#include <functional>

namespace ParallelWork {

// Calls work(begin, end) for consecutive ranges that together cover [0, count) once, on
// up to four threads (the calling thread among them, and never more than the processors
// the program may use), and returns when every range is done. A range is handled on one
// thread; ranges run in no particular order. A few records stay on the calling thread.
void forRanges(qsizetype count, const std::function<void(qsizetype begin, qsizetype end)> &work);

} // namespace ParallelWork
