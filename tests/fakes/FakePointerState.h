#pragma once
// Test double of PointerState: position and held buttons are plain fields.

#include "platform/PointerState.h"

class FakePointerState : public PointerState
{
public:
    QPointF pos;
    QList<int> buttons;
    mutable int positionQueries = 0;

    QPointF position() const override
    {
        ++positionQueries;
        return pos;
    }
    QList<int> heldButtons() const override { return buttons; }
};
