#pragma once
// How the program's top windows (settings, general settings, the manual) come on screen:
// centred on their screen when they are not shown yet, then shown, the program brought
// forward as with its other windows, and the window put in front of them.
#include <QRect>

class QWidget;

namespace WindowPresenter {

// Moves the window so that a frame of frameSize is centred on the available area of its
// screen (the primary screen when it has none yet).
void centreOnScreen(QWidget *window, QSize frameSize);
// Shows the window (restored when minimised), brings the program forward and puts the
// window in front (bringing the program forward may raise another of its windows).
void bringToFront(QWidget *window);

} // namespace WindowPresenter
