#pragma once
// Reads the text selected in one application: the X11 PRIMARY selection, taken only when its
// owner window belongs to that process (a selection of another application is never taken).
// A copy command is never allowed for terminal emulators (Ctrl+C there interrupts the
// running program). Thread-safe; blocks for at most the deadline.

#include "platform/SelectionProbeResult.h"

#include <QtGlobal>

class SelectionReader
{
public:
    virtual ~SelectionReader() = default;
    // Reads the selection of process pid, giving up after deadlineMs (no text then).
    virtual SelectionProbeResult read(qint64 pid, int deadlineMs = 450) = 0;
};
