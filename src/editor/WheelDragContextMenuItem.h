#pragma once
// One command of a sector's context menu, made fresh each time the menu is built.
#include <QString>
#include <QUuid>

#include <functional>

struct WheelDragContextMenuItem
{
    QUuid id = QUuid::createUuid();
    QString title;
    bool isDestructive = false;
    std::function<void()> action;
};
