#pragma once
// The rows of one category of the action library as an item model, so a list view draws
// only the rows in sight: a library of a thousand actions costs one small record per row
// and the painting of the twenty that show.
#include "model/ActionItem.h"

#include <QAbstractListModel>
#include <QHash>
#include <QIcon>
#include <QList>

#include <functional>

class ActionLibraryListModel : public QAbstractListModel
{
Q_OBJECT
public:
    enum Role {
        ActionRole = Qt::UserRole + 1, // the ActionItem
        SubtitleRole,                  // the one-line summary
        IconRole,                      // the application or file icon of an open action (QIcon)
    };

    // `openIcon` gives the icon of an open action with a target (the application's or the
    // file's); it is asked once per action and kept.
    using OpenIconProvider = std::function<QIcon(const ActionItem &)>;
    explicit ActionLibraryListModel(OpenIconProvider openIcon = {}, QObject *parent = nullptr);

    // Shows these actions (one category, in order). Rows whose actions are unchanged keep
    // their cached icons; the view is reset only when the set of ids changed.
    void setActions(const QList<ActionItem> &actions);
    const QList<ActionItem> &actions() const { return m_actions; }
    ActionItem actionAt(int row) const { return m_actions.value(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    OpenIconProvider m_openIcon;
    QList<ActionItem> m_actions;
    mutable QHash<QUuid, QPair<ActionItem, QIcon>> m_iconCache;
};
