#pragma once
// A widget whose controls Tab visits in an order the widget keeps itself: rows that it
// makes, moves and reuses while the window is open, where Qt's focus chain (the order the
// widgets were made or re-parented in) says nothing useful. A window that walks its
// controls in reading order asks such a widget for its stops instead of reading the chain.
#include <QList>

class QWidget;

class OrderedTabStops
{
public:
    virtual ~OrderedTabStops() = default;
    // The controls inside the widget that Tab visits, first to last (hidden ones too).
    virtual QList<QWidget *> tabStops() const = 0;
};
