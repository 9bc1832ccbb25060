#pragma once
// Where the pointer is and which buttons are held, asked of the server when called.
// Main thread (positions are converted with the screens' scale).

#include <QList>
#include <QPointF>

class PointerState
{
public:
    virtual ~PointerState() = default;
    // The pointer location in global logical coordinates (y grows downward).
    virtual QPointF position() const = 0;
    // The X11 button numbers held right now (1-3 main, 8 and 9 side); empty when none.
    virtual QList<int> heldButtons() const = 0;
};
