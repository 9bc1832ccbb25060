/*
 * Implements the clock with an elapsed timer and single-shot Qt timers; readings count from
 * construction, so only their differences matter.
 */
#include "actions/SelectionCaptureClock.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

class SteadyClock : public SelectionCaptureClock
{
public:
    // elapsed() is only valid on a started timer.
    SteadyClock() { m_timer.start(); }
    qint64 nowMs() const override { return m_timer.elapsed(); }
    void after(int ms, QObject *context, std::function<void()> fn) override
    {
        QTimer::singleShot(ms, Qt::PreciseTimer, context, std::move(fn));
    }

private:
    QElapsedTimer m_timer;
};

} // namespace

SelectionCaptureClock &SelectionCaptureClock::steady()
{
    static SteadyClock clock;
    return clock;
}
