#pragma once

class QWidget;

// Our windows are hidden, never destroyed, when the user closes them. While a window is
// hidden its drawing buffer (several megabytes for the settings window) is shrunk to a
// pixel; the next show draws it at full size again.
void releaseDrawingBufferWhileHidden(QWidget *window);
