#pragma once
// The ids of the actions running now (scripts and shortcut playbacks), and how to hear
// when that set changes: the editor shows those sectors with their running look.
#include <QObject>
#include <QSet>
#include <QUuid>

#include <functional>

struct RunningActionsSource
{
    std::function<QSet<QUuid>()> ids;
    std::function<void(QObject *context, std::function<void()> onChange)> observe;

    QSet<QUuid> current() const { return ids ? ids() : QSet<QUuid>(); }
};
