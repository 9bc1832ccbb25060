/*
 * Keeps one process-wide, mutex-guarded list of noted key events, so that a caller can recognise
 * them when they come back. noteOwnKey records only while at least one watch is open, and the last
 * endOwnKeyWatch empties the list. consumeOwnKey takes out the oldest match.
 */
#include "platform/x11/X11OwnInput.h"

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

namespace x11 {

namespace {

struct Entry
{
    int keycode;
    bool down;
    qint64 at;
};

struct Registry
{
    QMutex mutex;
    QList<Entry> entries;
    int watchers = 0;
    QElapsedTimer clock;
    Registry() { clock.start(); }
    void expire()
    {
        // The caller must hold the mutex. Entries are appended in time order, so the loop can stop
        // at the first one that is at most 2000 ms old.
        const qint64 now = clock.elapsed();
        while (!entries.isEmpty() && now - entries.first().at > 2000)
            entries.removeFirst();
    }
};

Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

void beginOwnKeyWatch()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    ++r.watchers;
}

void endOwnKeyWatch()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    if (r.watchers > 0 && --r.watchers == 0)
        r.entries.clear();
}

void noteOwnKey(int keycode, bool down)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    if (r.watchers == 0)
        return;
    r.expire();
    r.entries << Entry{keycode, down, r.clock.elapsed()};
}

bool consumeOwnKey(int keycode, bool down)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.expire();
    for (int i = 0; i < r.entries.size(); ++i) {
        if (r.entries[i].keycode == keycode && r.entries[i].down == down) {
            // One entry answers one event: after two noted presses of a key, a third lookup
            // returns false.
            r.entries.removeAt(i);
            return true;
        }
    }
    return false;
}

} // namespace x11
