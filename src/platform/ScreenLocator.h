#pragma once
// Screens by global logical point, and a stable number per screen (what stored state calls
// a display id). Main thread.

#include <QPointF>

#include <optional>

class QScreen;

class ScreenLocator
{
public:
    // The screen whose geometry contains the point, else the primary screen, else the first
    // screen, else none.
    static QScreen *screenContainingPoint(QPointF point);
    // A 32-bit number that names the screen across runs (derived from its output name);
    // none for a null screen.
    static std::optional<quint32> displayId(const QScreen *screen);
    // The screen with that number; none when it is no longer connected.
    static QScreen *screenForDisplayId(quint32 id);
};
