/*
 * Keeps a copy of the store's bindings without repeated ids and puts one fixed row before them, so
 * row n shows m_bindings[n - 1]. The store's signal leads to reload(), which compares the new list
 * with the kept one and reports changed contents, runs of removed and inserted rows, or a reset.
 * m_rowOf leads back from an id to its row and must be rebuilt before listeners hear that rows
 * moved, because they ask for it in their handlers. Icons are looked up when drawn and dropped at
 * each reload.
 */
#include "editors/AppProfileListModel.h"

#include "editors/ApplicationListModel.h"
#include "model/ConfigStore.h"
#include "platform/ApplicationCatalogue.h"

#include <QSet>

namespace {

const QString &globalTitle()
{
    static const QString title = QStringLiteral("全局");
    return title;
}

const QString &globalSubtitle()
{
    static const QString subtitle = QStringLiteral("未单独配置的应用均适用");
    return subtitle;
}

} // namespace

AppProfileListModel::AppProfileListModel(const ConfigStore &store, const ApplicationCatalogue &applications,
                                         QObject *parent)
    : QAbstractListModel(parent), m_store(store), m_applications(applications)
{
    // The first load takes the same path as later ones: a store with 5 different bindings arrives
    // as one inserted run, an empty one as no change. The store and the catalogue are held by
    // reference and must live as long as the model is in use.
    connect(&m_store, &ConfigStore::appProfileBindingsChanged, this, &AppProfileListModel::reload);
    reload();
}

int AppProfileListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a row has no children. 3 bindings make 4 rows, and there is at least
    // the global one.
    return parent.isValid() ? 0 : int(m_bindings.size()) + 1;
}

// A row out of range gives the default profile too, so a caller that must tell it from the global
// row checks the range first.
ProfileSelection AppProfileListModel::selectionAt(int row) const
{
    if (row <= 0 || row > m_bindings.size())
        return ProfileSelection::defaultProfile();
    return ProfileSelection::app(m_bindings.at(row - 1).id);
}

std::optional<AppProfileBinding> AppProfileListModel::bindingAt(int row) const
{
    if (row <= 0 || row > m_bindings.size())
        return std::nullopt;
    return m_bindings.at(row - 1);
}

int AppProfileListModel::rowOf(const ProfileSelection &selection) const
{
    if (selection.isDefault())
        return 0;
    // A hash lookup and not a search, as the accessibility interfaces ask for their row again at
    // each call.
    return m_rowOf.value(*selection.appID(), -1);
}

QString AppProfileListModel::titleAt(int row) const
{
    if (row == 0)
        return globalTitle();
    return row > 0 && row <= m_bindings.size() ? m_bindings.at(row - 1).displayName : QString();
}

// True for the global row and also for a row out of range: with 2 bindings, rows -1, 0 and 3 all
// answer true. Callers rule out a gone profile themselves.
bool AppProfileListModel::configEnabledAt(int row) const
{
    return row <= 0 || row > m_bindings.size() || m_bindings.at(row - 1).configEnabled;
}

QVariant AppProfileListModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    // The last row equals the number of bindings, because the global row comes first: 3 bindings
    // allow rows 0 to 3.
    if (!index.isValid() || row < 0 || row > m_bindings.size())
        return {};
    const bool global = row == 0;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return titleAt(row);
    case Qt::AccessibleDescriptionRole:
        if (global)
            return globalSubtitle();
        return configEnabledAt(row) ? QStringLiteral("已启用配置") : QStringLiteral("未启用配置");
    case SubtitleRole:
        return global ? globalSubtitle() : QString();
    case Qt::DecorationRole: {
        // The global row's globe is drawn in the accent colour by the delegate.
        if (global)
            return {};
        const QString &id = m_bindings.at(row - 1).bundleIdentifier;
        // Profiles with the same bundle identifier share one entry.
        auto it = m_icons.constFind(id);
        if (it == m_icons.cend())
            it = m_icons.insert(id, ApplicationListModel::iconOrGeneric(m_applications, id));
        return *it;
    }
    case SelectionRole:
        return QVariant::fromValue(selectionAt(row));
    case GlobalRole:
        return global;
    case ConfigEnabledRole:
        return configEnabledAt(row);
    case EditedRole:
        return selectionAt(row) == m_edited;
    default:
        return {};
    }
}

// The new profile is stored before the signals, since views read EditedRole when they hear them.
// Going from row 2 to row 5 reports both. A profile without a row is passed over but remembered,
// so its row shows as edited if it appears later.
void AppProfileListModel::setEditedProfile(const ProfileSelection &selection)
{
    if (selection == m_edited)
        return;
    const int before = rowOf(m_edited);
    m_edited = selection;
    const int now = rowOf(m_edited);
    for (int row : {before, now})
        if (row >= 0)
            Q_EMIT dataChanged(indexOf(row), indexOf(row), {EditedRole});
}

// The whole table is rebuilt, because a binding removed or inserted shifts the rows after it.
void AppProfileListModel::indexRows()
{
    m_rowOf.clear();
    m_rowOf.reserve(m_bindings.size());
    for (qsizetype i = 0; i < m_bindings.size(); ++i)
        m_rowOf.insert(m_bindings.at(i).id, int(i) + 1);
}

void AppProfileListModel::reload()
{
    // One row per profile: a second binding of the same id is left out.
    QList<AppProfileBinding> next;
    {
        const QList<AppProfileBinding> stored = m_store.appProfileBindings();
        next.reserve(stored.size());
        QSet<QUuid> seen;
        seen.reserve(stored.size());
        // The first binding of an id is the one kept. m_rowOf has room for one row per id, so a
        // second row could not be found through it.
        for (const AppProfileBinding &binding : stored)
            if (!seen.contains(binding.id)) {
                seen.insert(binding.id);
                next.append(binding);
            }
    }
    // Every row's icon is looked up again when it is next drawn: an application installed
    // since shows its icon.
    m_icons.clear();

    // The global row is left out, as its texts are constant. Without bindings the range would run
    // from 1 to 0, so nothing is sent.
    const auto everyRowChanged = [this] {
        if (!m_bindings.isEmpty())
            Q_EMIT dataChanged(indexOf(1), indexOf(int(m_bindings.size())));
    };
    // The sizes are compared first, which keeps the index within both lists.
    bool sameRows = next.size() == m_bindings.size();
    for (qsizetype i = 0; sameRows && i < next.size(); ++i)
        sameRows = next.at(i).id == m_bindings.at(i).id;
    if (sameRows) {
        // A name or a switch changed (or nothing): the rows stay, their contents change.
        m_bindings = std::move(next);
        everyRowChanged();
        return;
    }

    // Profiles that go and profiles that come, in runs; those that stay keep their order
    // (a list of another order, or of many scattered changes, is a new list).
    QHash<QUuid, int> nextRow;
    nextRow.reserve(next.size());
    for (qsizetype i = 0; i < next.size(); ++i)
        nextRow.insert(next.at(i).id, int(i));
    // A copy of the old table: indexRows() rewrites m_rowOf during the removals, and the
    // insertions must still know which ids were there at the start.
    const QHash<QUuid, int> before = m_rowOf;
    int runs = 0;
    int lastStaying = -1;
    bool orderKept = true;
    // A run is counted at its first profile. From A B C D E to A D F, B C and E go and F comes,
    // which makes 3 runs. The new places of the staying profiles must rise: from A B to B A, A is
    // at 1 and then B at 0, so the order is not kept.
    for (qsizetype i = 0; i < m_bindings.size() && orderKept; ++i) {
        const auto it = nextRow.constFind(m_bindings.at(i).id);
        if (it == nextRow.cend()) {
            if (i == 0 || nextRow.contains(m_bindings.at(i - 1).id))
                ++runs;
        } else {
            orderKept = *it > lastStaying;
            lastStaying = *it;
        }
    }
    for (qsizetype i = 0; i < next.size(); ++i)
        if (!before.contains(next.at(i).id) && (i == 0 || before.contains(next.at(i - 1).id)))
            ++runs;
    if (!orderKept || runs > MostRunsBeforeAReset) {
        beginResetModel();
        m_bindings = std::move(next);
        indexRows();
        endResetModel();
        return;
    }
    // The runs that go, from the last up, then the runs that come, from the first down.
    for (qsizetype i = m_bindings.size() - 1; i >= 0;) {
        if (nextRow.contains(m_bindings.at(i).id)) {
            --i;
            continue;
        }
        const qsizetype last = i;
        while (i >= 0 && !nextRow.contains(m_bindings.at(i).id))
            --i;
        const qsizetype first = i + 1;
        // Going upwards leaves the places of the runs still to come untouched. With A B C D E and
        // B, C and E going, E is removed as row 5, then B and C as rows 2 to 3; the added 1 stands
        // for the global row.
        beginRemoveRows({}, int(first) + 1, int(last) + 1);
        m_bindings.remove(first, last - first + 1);
        // Must come before endRemoveRows(), whose listeners call rowOf() and take -1 to mean that
        // the profile is gone.
        indexRows();
        endRemoveRows();
    }
    for (qsizetype i = 0; i < next.size();) {
        if (before.contains(next.at(i).id)) {
            ++i;
            continue;
        }
        const qsizetype first = i;
        while (i < next.size() && !before.contains(next.at(i).id))
            ++i;
        // All bindings before this run already match the new list, so a place there is valid in
        // m_bindings too. F at index 2 of A D F goes in as row 3.
        beginInsertRows({}, int(first) + 1, int(i));
        // Blank records open the gap and are filled before endInsertRows(), so that a view which
        // reads the rows at once finds the real profiles.
        m_bindings.insert(first, i - first, AppProfileBinding());
        for (qsizetype j = first; j < i; ++j)
            m_bindings[j] = next.at(j);
        indexRows();
        endInsertRows();
    }
    // The profiles that stayed may have changed too.
    m_bindings = std::move(next);
    // The list just taken over has the same ids in the same order, so no row moved and m_rowOf
    // still fits; only names, switches and the like can differ.
    everyRowChanged();
}
