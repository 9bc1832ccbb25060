#include "app/AppShellServices.h"

void AppShellServices::addServiceSteps(AppDelegate::Steps &steps)
{
    Q_UNUSED(steps);
}
