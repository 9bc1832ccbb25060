#pragma once
#include "app/AppDelegate.h"

// The start-up and shut-down steps that belong to services of other parts of the
// program (configuration stores, permission status, gesture controllers, scripts).
namespace AppShellServices {
void addServiceSteps(AppDelegate::Steps &steps);
}
