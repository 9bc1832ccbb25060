#pragma once
#include <QString>

struct _XDisplay;

// Has the X server close the victim's connection (another client kills it, as `xkill`
// does). False when the display cannot be reached.
bool cutOffX11Client(_XDisplay *victim, const QString &displayName);
