#pragma once
// The rows of the profile column as an item model: the global profile first, then one row
// per application profile in the stored order. It follows the store's list and tells its
// view what changed: the rows whose profiles changed, the rows that came and went, or, when
// the whole list was replaced (a restore), a new list at once; so a list view draws only
// the rows in sight, and thousands of profiles cost one small record each. It only reads
// the store: every change of a profile goes through the owner's callbacks.
#include <QAbstractListModel>
#include <QHash>
#include <QIcon>
#include <QList>

#include <optional>

#include "model/AppProfileBinding.h"
#include "model/ProfileSelection.h"

class ApplicationCatalogue;
class ConfigStore;

class AppProfileListModel : public QAbstractListModel
{
Q_OBJECT
public:
    enum Role {
        SelectionRole = Qt::UserRole + 1, // the row's ProfileSelection
        SubtitleRole,                     // the line under the name (the global row's only)
        GlobalRole,                       // the global row
        ConfigEnabledRole,                // the profile's own configuration is on (the global's always)
        EditedRole,                       // the row's profile is the one being edited
    };

    AppProfileListModel(const ConfigStore &store, const ApplicationCatalogue &applications, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    ProfileSelection selectionAt(int row) const;
    // The application profile of a row (none for the global row or a row out of range).
    std::optional<AppProfileBinding> bindingAt(int row) const;
    // The row of a profile; -1 when it has none.
    int rowOf(const ProfileSelection &selection) const;
    QString titleAt(int row) const;
    bool configEnabledAt(int row) const;

    // The profile being edited: its row is highlighted.
    ProfileSelection editedProfile() const { return m_edited; }
    void setEditedProfile(const ProfileSelection &selection);

    // A change that takes away or brings in more separate runs of rows than this is told
    // as a new list (a reset): each run costs a view a pass over its rows.
    static constexpr int MostRunsBeforeAReset = 32;

private:
    // Takes in the store's list and tells the views what changed.
    void reload();
    void indexRows();
    QModelIndex indexOf(int row) const { return index(row, 0); }

    const ConfigStore &m_store;
    const ApplicationCatalogue &m_applications;
    QList<AppProfileBinding> m_bindings;
    QHash<QUuid, int> m_rowOf; // binding id -> row (1 and on)
    ProfileSelection m_edited;
    // Each row's icon, looked up when the row is first drawn after a change of the list (an
    // application installed since shows its icon), by bundle identifier.
    mutable QHash<QString, QIcon> m_icons;
};
