#include "platform/ScreenLocator.h"

#include <QGuiApplication>
#include <QScreen>

QScreen *ScreenLocator::screenContainingPoint(QPointF point)
{
    const auto screens = QGuiApplication::screens();
    for (QScreen *s : screens) {
        const QRectF g = s->geometry();
        // Half-open, like a pixel grid: the right and bottom edges belong to the neighbour.
        if (point.x() >= g.left() && point.x() < g.left() + g.width() && point.y() >= g.top()
            && point.y() < g.top() + g.height())
            return s;
    }
    if (QScreen *p = QGuiApplication::primaryScreen())
        return p;
    return screens.isEmpty() ? nullptr : screens.first();
}

std::optional<quint32> ScreenLocator::displayId(const QScreen *screen)
{
    if (!screen)
        return std::nullopt;
    // FNV-1a of the output name: stable across runs and never 0.
    quint32 h = 2166136261u;
    for (char c : screen->name().toUtf8()) {
        h ^= static_cast<quint8>(c);
        h *= 16777619u;
    }
    return h == 0 ? 1u : h;
}

QScreen *ScreenLocator::screenForDisplayId(quint32 id)
{
    for (QScreen *s : QGuiApplication::screens())
        if (displayId(s) == id)
            return s;
    return nullptr;
}
