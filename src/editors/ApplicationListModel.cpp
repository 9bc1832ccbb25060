/*
 * Presents a copy of the catalogue's applications, taken once at construction, as a flat list. The
 * rows never change afterwards, which is what lets the icon cache use the row number as its key.
 * The catalogue is still needed later for icons, so it must outlive the model.
 */
#include "editors/ApplicationListModel.h"

#include "platform/ApplicationCatalogue.h"
#include "ui/WheelSymbolIcon.h"

ApplicationListModel::ApplicationListModel(const ApplicationCatalogue &catalogue, QObject *parent)
    : QAbstractListModel(parent), m_catalogue(catalogue), m_apps(catalogue.applications())
{
}

int ApplicationListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_apps.size());
}

QString ApplicationListModel::displayName(const DesktopApplication &app)
{
    // A name of blanks alone counts as missing, but a usable name is returned untrimmed.
    return app.name.trimmed().isEmpty() ? app.id : app.name;
}

QIcon ApplicationListModel::iconOrGeneric(const ApplicationCatalogue &catalogue, const QString &id)
{
    QIcon icon = catalogue.icon(id);
    if (!icon.isNull() && !icon.availableSizes().isEmpty())
        return icon;
    // An icon can list no sizes and still be able to draw itself, so a trial pixmap decides.
    if (!icon.isNull() && !icon.pixmap(24, 24).isNull())
        return icon;
    // The generic application icon, so that every row has one and the names line up.
    return QIcon(WheelSymbolIcon::pixmap(QStringLiteral("app.fill"), 32, QColor(128, 128, 128), 2.0));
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
        // The fallback icon is cached too, so an application without an icon is looked up once as
        // well.
        auto it = m_icons.constFind(index.row());
        if (it == m_icons.constEnd()) {
            ++m_iconLookups;
            it = m_icons.insert(index.row(), iconOrGeneric(m_catalogue, app.id));
        }
        return *it;
    }
    case ApplicationIdRole:
        return app.id;
    default:
        return {};
    }
}
