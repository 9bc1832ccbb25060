#pragma once
#include <QString>

// Sends a window the window manager's ping (_NET_WM_PING) and waits for its program's
// answer, which comes back on the root window; true once it came within timeoutMs. The
// program answers on the thread that handles its X events, in their order: every X event
// it had before the ping (a window of its mapped, and what it does then) is handled once
// the answer comes. False when the display cannot be reached or no answer came.
bool pingWindow(const QString &displayName, unsigned long window, int timeoutMs);
