/*
 * Watches the applications folders and, on a change, reloads the catalogue and then the wheel's
 * quick-open icons.
 */
#include "app/InstalledApplicationsWiring.h"

#include <QCoreApplication>

#include "model/ConfigStore.h"
#include "platform/Platform.h"
#include "platform/linux/ApplicationFolderWatch.h"
#include "platform/linux/XdgApplicationCatalogue.h"
#include "wheel/WheelOverlayController.h"

void InstalledApplicationsWiring::install()
{
    static bool installed = false;
    // A call before the application object exists leaves the flag false, so a later call can still
    // install the watch.
    if (installed || !QCoreApplication::instance())
        return;
    installed = true;
    auto *watch = new ApplicationFolderWatch(XdgApplicationCatalogue::applicationFolders(), 500,
                                             QCoreApplication::instance());
    QObject::connect(watch, &ApplicationFolderWatch::changed, watch, [] {
        // Reloaded first, so that the icon refresh runs after the catalogue is current.
        Platform::shared().applications().reload();
        WheelOverlayController::shared().refreshQuickOpenIcons(ConfigStore::shared().defaultConfiguration());
    });
}
