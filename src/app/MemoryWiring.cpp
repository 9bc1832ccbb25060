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
            IdleMemoryRelease::releaseNow();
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
    setAfterWindowHidden([] { releaseTask().start(); });
    WheelOverlayController &overlay = WheelOverlayController::shared();
    QObject::connect(&overlay, &WheelOverlayController::orderedOut, &releaseTask(),
                     [] { releaseTask().start(); });
    QObject::connect(&overlay, &WheelOverlayController::presented, &releaseTask(), [] { releaseTask().stop(); });
    releaseTask().start();
}
