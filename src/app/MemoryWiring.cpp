#include "app/MemoryWiring.h"

#include <QCoreApplication>
#include <QTimer>

#include "platform/linux/IdleMemoryRelease.h"
#include "ui/HiddenWindowMemory.h"
#include "wheel/WheelOverlayController.h"
#include "wheel/WheelOverlayPanel.h"

namespace {

// Long enough that a user who opens the wheel again at once does not pay for the release,
// short enough that the memory is back before anyone looks.
constexpr int settleDelayMs = 1500;
// The free blocks the wheel leaves are what its next opening allocates again: given back,
// that opening must fault them in (15-25 ms on a loaded machine). They go back only once
// the wheel has rested this long; a closed window's blocks go back at once.
constexpr int wheelRestDelayMs = 10000;

// Set when the next pass trims the allocator too.
bool trimPending = false;

bool wheelOnScreen()
{
    const WheelOverlayPanel *panel = WheelOverlayController::shared().panel();
    return panel && panel->isVisible();
}

QTimer &makeTask(int delayMs, bool trimHeap)
{
    auto *t = new QTimer(QCoreApplication::instance());
    t->setSingleShot(true);
    t->setInterval(delayMs);
    QObject::connect(t, &QTimer::timeout, [trimHeap] {
        // A wheel on screen is drawing: its hiding schedules the release again.
        if (wheelOnScreen())
            return;
        IdleMemoryRelease::releaseNow(trimHeap || trimPending);
        trimPending = false;
    });
    return *t;
}

QTimer &releaseTask()
{
    static QTimer &task = makeTask(settleDelayMs, false);
    return task;
}

QTimer &restedTask()
{
    static QTimer &task = makeTask(wheelRestDelayMs, true);
    return task;
}

} // namespace

void MemoryWiring::install()
{
    static bool installed = false;
    if (installed || !QCoreApplication::instance())
        return;
    installed = true;
    // A closed window frees megabytes the wheel never reuses: those go back to the system.
    setAfterWindowHidden([] {
        trimPending = true;
        releaseTask().start();
    });
    WheelOverlayController &overlay = WheelOverlayController::shared();
    QObject::connect(&overlay, &WheelOverlayController::orderedOut, &releaseTask(), [] {
        releaseTask().start();
        restedTask().start();
    });
    QObject::connect(&overlay, &WheelOverlayController::presented, &releaseTask(), [] {
        releaseTask().stop();
        restedTask().stop();
    });
    trimPending = true; // what the start-up left behind
    releaseTask().start();
}
