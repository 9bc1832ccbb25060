#pragma once
// Small builders of configurations for the wheel's tests.
#include "model/AppConfiguration.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointF>
#include <QTest>

#include <cmath>
#include <numbers>

namespace wheeltest {

inline ActionItem action(const QString &label, ActionType type = ActionType::shortcut)
{
    ActionItem a;
    a.id = QUuid::createUuid();
    a.type = type;
    a.label = label;
    a.icon = QStringLiteral("command");
    if (type == ActionType::stickyNote)
        a.content = QStringLiteral("便签内容 ") + label;
    if (type == ActionType::shortcut)
        a.shortcut = QStringLiteral("cmd+c");
    return a;
}

// A configuration whose active preset holds the given main-ring contents: an action, a
// folder (given by its items) or nothing, in slot order.
struct Builder
{
    AppConfiguration configuration;
    WheelPreset preset;

    Builder()
    {
        preset.id = QUuid::createUuid();
        preset.name = QStringLiteral("默认");
    }
    QUuid addAction(const ActionItem &a)
    {
        configuration.actions.append(a);
        preset.layout.slotIDs.append(a.id);
        return a.id;
    }
    void addEmpty() { preset.layout.slotIDs.append(std::nullopt); }
    WheelFolder addFolder(const QString &label, const QList<ActionItem> &items)
    {
        WheelFolder folder;
        folder.id = QUuid::createUuid();
        folder.label = label;
        folder.icon = QStringLiteral("folder.fill");
        for (const ActionItem &item : items) {
            configuration.actions.append(item);
            folder.slotIDs.append(item.id);
        }
        preset.folders.append(folder);
        preset.layout.slotIDs.append(folder.id);
        return folder;
    }
    AppConfiguration build() const
    {
        AppConfiguration c = configuration;
        WheelPreset p = preset;
        p.layout.sectorCount = p.layout.slotIDs.size();
        c.wheelPresets = {p};
        c.activeWheelPresetID = p.id;
        return c;
    }
};

// A point at distance r from centre at a clock angle in degrees (0 = 12 o'clock,
// clockwise on screen, y downward).
inline QPointF polar(QPointF centre, double r, double clockDegrees)
{
    const double a = clockDegrees * std::numbers::pi / 180 - std::numbers::pi / 2;
    return centre + QPointF(r * std::cos(a), r * std::sin(a));
}

// Runs the event loop until cond holds or ms pass.
template <typename F>
bool waitFor(F cond, int ms = 2000)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qWait(5);
    }
    return true;
}

} // namespace wheeltest
