#include "editors/ApplicationListModel.h"

#include "platform/ApplicationCatalogue.h"

ApplicationListModel::ApplicationListModel(const ApplicationCatalogue &catalogue, QObject *parent)
    : QAbstractListModel(parent), m_catalogue(catalogue), m_apps(catalogue.applications())
{
}

int ApplicationListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_apps.size());
}

QString ApplicationListModel::displayName(const DesktopApplication &app)
{
    return app.name.trimmed().isEmpty() ? app.id : app.name;
}

QVariant ApplicationListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_apps.size())
        return {};
    const DesktopApplication &app = m_apps.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return displayName(app);
    case Qt::ToolTipRole:
        return app.id;
    case Qt::DecorationRole: {
        auto it = m_icons.constFind(index.row());
        if (it == m_icons.constEnd()) {
            ++m_iconLookups;
            it = m_icons.insert(index.row(), m_catalogue.icon(app.id));
        }
        return *it;
    }
    case ApplicationIdRole:
        return app.id;
    default:
        return {};
    }
}
