#include "ui/ApplicationFilters.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>

#include <algorithm>

namespace {

struct Installed
{
    ApplicationFilter kind;
    QPointer<QObject> filter;
};

// The filters on the application object, the one that sees an event first first.
struct Filters
{
    QPointer<QCoreApplication> application;
    QList<Installed> list;
};

// The filters on the application object that is there now (none on a new one).
QList<Installed> &installedOn(QCoreApplication *application)
{
    static Filters filters;
    if (filters.application != application) {
        filters.application = application;
        filters.list.clear();
    }
    filters.list.removeIf([](const Installed &i) { return !i.filter; });
    return filters.list;
}

} // namespace

namespace ApplicationFilters {

void install(ApplicationFilter kind, QObject *filter)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || !filter)
        return;
    QList<Installed> &list = installedOn(application);
    list.removeIf([filter](const Installed &i) { return i.filter == filter; });
    const auto place = std::find_if(list.begin(), list.end(), [kind](const Installed &i) { return i.kind >= kind; });
    const qsizetype at = place - list.begin();
    list.insert(at, Installed{kind, filter});
    // Qt puts a filter in front of the others: this one, then again those that see an event
    // before it, the last of them first.
    for (qsizetype i = at; i >= 0; --i)
        application->installEventFilter(list.at(i).filter);
}

void remove(QObject *filter)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || !filter)
        return;
    installedOn(application).removeIf([filter](const Installed &i) { return i.filter == filter; });
    application->removeEventFilter(filter);
}

bool has(ApplicationFilter kind)
{
    const QList<Installed> &list = installedOn(QCoreApplication::instance());
    return std::any_of(list.begin(), list.end(), [kind](const Installed &i) { return i.kind == kind; });
}

} // namespace ApplicationFilters
