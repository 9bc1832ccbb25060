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

// Set by a closed window: the next pass trims the allocator too.
bool trimPending = false;

QTimer &releaseTask()
{
    static QTimer *task = [] {
        auto *t = new QTimer(QCoreApplication::instance());
        t->setSingleShot(true);
        t->setInterval(settleDelayMs);
        QObject::connect(t, &QTimer::timeout, [] {
            // A wheel on screen is drawing: its hiding schedules the release again.
            const WheelOverlayPanel *panel = WheelOverlayController::shared().panel();
            if (panel && panel->isVisible())
                return;
            IdleMemoryRelease::releaseNow(trimPending);
            trimPending = false;
        });
        return t;
    }();
    return *task;
}

} // namespace

void MemoryWiring::install()
{
    static bool installed = false;
    if (installed || !QCoreApplication::instance())
        return;
    installed = true;
    // A closed window frees megabytes the wheel never reuses: those go back to the system.
    // After the wheel, only the font pages: the free blocks it leaves are what its next
    // opening allocates again.
    setAfterWindowHidden([] {
        trimPending = true;
        releaseTask().start();
    });
    WheelOverlayController &overlay = WheelOverlayController::shared();
    QObject::connect(&overlay, &WheelOverlayController::orderedOut, &releaseTask(),
                     [] { releaseTask().start(); });
    QObject::connect(&overlay, &WheelOverlayController::presented, &releaseTask(), [] { releaseTask().stop(); });
    trimPending = true; // what the start-up left behind
    releaseTask().start();
}
