#pragma once

class QWidget;

// Applies the current appearance to one of our windows: the palette of the resolved
// scheme and the window background (white, or sRGB (0.18, 0.19, 0.22) in dark).
void applyWindowControllerAppearance(QWidget *window);
