#pragma once
// Where the wheel's controllers meet the rest of the program: the collaborators of their
// shared instances, and the start and stop of the wake controllers that the application
// delegate calls at launch and at termination.
#include "wheel/GestureController.h"
#include "wheel/ModifierDragWakeController.h"
#include "wheel/PermissionStatus.h"
#include "wheel/StickyNoteWindowController.h"
#include "wheel/WheelOverlayController.h"

namespace WheelServices {

WheelOverlayController::Environment overlayEnvironment();
GestureController::Environment gestureEnvironment();
ModifierDragWakeController::Environment modifierDragEnvironment();
PermissionStatus::Environment permissionEnvironment();
StickyNoteWindowController::Environment stickyNoteEnvironment();

// Launch: polls the input permission, arms the mouse wake and the modifier wake, and
// lets changes of the wake settings reach both controllers. Safe to call twice.
void startWakeControllers();
// Termination: stops both controllers (the wake button is released) and the polling.
void stopWakeControllers();

} // namespace WheelServices
