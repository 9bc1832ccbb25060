#pragma once
// The installed applications as a list model for the application picker: name and icon
// per row, the icon looked up only when a row is first drawn, then kept. The desktop
// entries are read as data only; nothing of them is ever run.
#include <QAbstractListModel>
#include <QHash>
#include <QIcon>

#include "platform/DesktopApplication.h"

class ApplicationCatalogue;

class ApplicationListModel : public QAbstractListModel
{
Q_OBJECT
public:
    enum Role { ApplicationIdRole = Qt::UserRole + 1 };

    explicit ApplicationListModel(const ApplicationCatalogue &catalogue, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    const DesktopApplication &application(int row) const { return m_apps.at(row); }
    // The name shown and stored for an application: its Name, else its id.
    static QString displayName(const DesktopApplication &app);
    // The application's icon, or the generic application icon when it has none.
    static QIcon iconOrGeneric(const ApplicationCatalogue &catalogue, const QString &id);
    int iconLookups() const { return m_iconLookups; }

private:
    const ApplicationCatalogue &m_catalogue;
    QList<DesktopApplication> m_apps;
    mutable QHash<int, QIcon> m_icons;
    mutable int m_iconLookups = 0;
};
