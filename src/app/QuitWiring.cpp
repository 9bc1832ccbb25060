// The quit's collaborators: the note windows of the wheel.
#include "app/QuitCoordinator.h"
#include "wheel/StickyNoteWindowController.h"

QuitCoordinator &QuitCoordinator::shared()
{
    static QuitCoordinator *instance = [] {
        QuitCoordinator::Environment env;
        env.closeNotesAsking = [] { return StickyNoteWindowController::shared().closeWindowsWithUnstoredText(); };
        env.storeNotesWithoutAsking = [] { StickyNoteWindowController::shared().storeTextsWithoutAsking(); };
        return new QuitCoordinator(env);
    }();
    return *instance;
}
