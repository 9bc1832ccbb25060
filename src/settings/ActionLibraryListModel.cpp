/*
 * Serves a flat list of actions to a view and tells it as little as possible about changes.
 * setActions compares the new list with the held one and then stays silent, reports a range of
 * changed rows or resets. data derives texts from the action on request and fills the icon cache
 * lazily.
 */
#include "settings/ActionLibraryListModel.h"

#include "settings/ActionLibraryRow.h"

ActionLibraryListModel::ActionLibraryListModel(OpenIconProvider openIcon, QObject *parent)
    : QAbstractListModel(parent)
    , m_openIcon(std::move(openIcon))
{
}

void ActionLibraryListModel::setActions(const QList<ActionItem> &actions)
{
    if (actions == m_actions)
        return;
    // Ids are compared by position, so a reordered list counts as changed and takes the reset
    // below.
    bool sameIDs = actions.size() == m_actions.size();
    for (qsizetype i = 0; sameIDs && i < actions.size(); ++i)
        sameIDs = actions.at(i).id == m_actions.at(i).id;
    if (sameIDs) {
        // An edit in place: the rows keep their identity (and the view its scroll position
        // and hover), only their contents are redrawn.
        qsizetype first = -1, last = -1;
        // Finds the smallest range holding every edit: with rows 1 and 3 of four changed, 1 to 3
        // is reported, row 2 included. The lists differ here, so first is never left at -1.
        for (qsizetype i = 0; i < actions.size(); ++i) {
            if (actions.at(i) != m_actions.at(i)) {
                if (first < 0)
                    first = i;
                last = i;
            }
        }
        // Assigned before the signal, because views may read the new contents while handling it.
        m_actions = actions;
        Q_EMIT dataChanged(index(int(first)), index(int(last)));
        return;
    }
    beginResetModel();
    m_actions = actions;
    endResetModel();
}

int ActionLibraryListModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent reports none.
    return parent.isValid() ? 0 : int(m_actions.size());
}

QVariant ActionLibraryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_actions.size())
        return {};
    const ActionItem &action = m_actions.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return action.label;
    case ActionRole:
        return QVariant::fromValue(action);
    case SubtitleRole:
        return ActionLibraryRow::subtitleLine(action);
    case Qt::ToolTipRole:
        return ActionLibraryRow::tooltip(action);
    case Qt::AccessibleTextRole: {
        const QString sub = ActionLibraryRow::subtitleLine(action);
        return sub.isEmpty() ? action.label : action.label + QStringLiteral("，") + sub;
    }
    case IconRole: {
        if (action.type != ActionType::openApp || !action.hasOpenTargetValue() || !m_openIcon)
            return {};
        auto it = m_iconCache.find(action.id);
        // The cached action is compared whole, not just by id, so any edit asks for the icon again
        // and replaces the entry. Resets leave the cache alone, so unchanged actions shown again
        // reuse their icons.
        if (it == m_iconCache.end() || it->first != action)
            it = m_iconCache.insert(action.id, qMakePair(action, m_openIcon(action)));
        return it->second;
    }
    default:
        return {};
    }
}
