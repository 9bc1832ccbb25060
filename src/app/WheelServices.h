#pragma once
// Where the wheel's controllers meet the rest of the program: the collaborators of their
// shared instances, and the start and stop of the wake controllers that the application
// delegate calls at launch and at termination.
#include "wheel/GestureController.h"
#include "wheel/ModifierDragWakeController.h"
#include "wheel/PermissionStatus.h"
#include "wheel/StickyNoteWindowController.h"
#include "wheel/WheelAppearanceSource.h"
#include "wheel/WheelOverlayController.h"

namespace WheelServices {

WheelOverlayController::Environment overlayEnvironment();
GestureController::Environment gestureEnvironment();
ModifierDragWakeController::Environment modifierDragEnvironment();
PermissionStatus::Environment permissionEnvironment();
// The appearance store as the wheel drawing reads it (the overlay and the editor's preview).
WheelAppearanceSource appearanceSource();
StickyNoteWindowController::Environment stickyNoteEnvironment();

// Start-up, before the controllers start: the configuration store learns the front
// application from the desktop, and every change of the wake settings reaches both wake
// controllers. Connects once however often it is called.
void connectWakeSettings();
// Start-up steps, in the application delegate's order: the mouse wake (and the wheel's
// window made ahead of the first opening), then the modifier wake.
void startGestures();
void startModifierDragWake();

} // namespace WheelServices
