// The quit's collaborators: the note windows of the wheel, and the configuration store,
// whose full-backup restore stops within three seconds (what is left of it then is put
// back by the next start).
#include "app/QuitCoordinator.h"
#include "model/ConfigStore.h"
#include "wheel/StickyNoteWindowController.h"

#include <QDeadlineTimer>

QuitCoordinator &QuitCoordinator::shared()
{
    static QuitCoordinator *instance = [] {
        QuitCoordinator::Environment env;
        env.closeNotesAsking = [] { return StickyNoteWindowController::shared().closeWindowsWithUnstoredText(); };
        env.storeNotesWithoutAsking = [] { StickyNoteWindowController::shared().storeTextsWithoutAsking(); };
        env.stopBackgroundWork = [] { ConfigStore::shared().abandonFullBackupRestore(QDeadlineTimer(3000)); };
        return new QuitCoordinator(env);
    }();
    return *instance;
}
