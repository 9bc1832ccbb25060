#pragma once

#include <functional>

class QWidget;

// Our windows are hidden, never destroyed, when the user closes them. While a window is
// hidden its drawing buffer (several megabytes for the settings window) is shrunk to a
// pixel; the next show draws it at full size again.
void releaseDrawingBufferWhileHidden(QWidget *window);

// Called once a window of ours has been hidden and its buffer released (app/ wires the
// program's idle memory release here). Empty by default.
void setAfterWindowHidden(std::function<void()> hook);
