/*
 * Answers catalogue queries from a plain list that a test fills through add() or directly. The
 * listing leaves out noDisplay entries and sorts the rest, while lookups by id or window class
 * search the whole list in insertion order. Icon requests and reloads are only recorded.
 */
#pragma once
// Test double of ApplicationCatalogue: a list of applications set by the test.

#include "platform/ApplicationCatalogue.h"

#include <algorithm>

class FakeApplicationCatalogue : public ApplicationCatalogue
{
public:
    QList<DesktopApplication> apps;
    mutable QStringList iconRequests;
    int reloadCount = 0;

    void add(const QString &id, const QString &name, const QString &wmClass = {})
    {
        DesktopApplication a;
        a.id = id;
        a.name = name;
        a.startupWMClass = wmClass;
        a.filePath = QStringLiteral("/fake/applications/") + id + QStringLiteral(".desktop");
        apps << a;
    }

    QList<DesktopApplication> applications() const override
    {
        QList<DesktopApplication> shown;
        for (const auto &a : apps)
            if (!a.noDisplay)
                shown << a;
        // Upper and lower case count as equal, and names that compare equal come in no guaranteed
        // order.
        std::sort(shown.begin(), shown.end(), [](const auto &l, const auto &r) {
            return l.name.compare(r.name, Qt::CaseInsensitive) < 0;
        });
        return shown;
    }
    std::optional<DesktopApplication> find(const QString &id) const override
    {
        for (const auto &a : apps)
            if (a.id == id)
                return a;
        return std::nullopt;
    }
    QString applicationIdForWindowClass(const QString &instance, const QString &windowClass) const override
    {
        // The list order decides first: an earlier application that matches the instance wins over
        // a later one that matches the class. Empty names are skipped, or they would match
        // applications without a startupWMClass.
        for (const auto &a : apps)
            for (const QString &c : {windowClass, instance})
                if (!c.isEmpty()
                    && (a.startupWMClass.compare(c, Qt::CaseInsensitive) == 0
                        || a.id.compare(c, Qt::CaseInsensitive) == 0))
                    return a.id;
        return windowClass.isEmpty() ? instance : windowClass;
    }
    QIcon icon(const QString &id) const override
    {
        iconRequests << id;
        return {};
    }
    void reload() override { ++reloadCount; }
};
