#pragma once
// The body of the action-library column: the hint pills of the shown category, the
// category picker, and the category's content (its action rows, the empty hint, the
// Apple Shortcuts list or the monitor list). Reorders actions inside a category by drag
// and drop and takes wheel sectors dragged back from the wheel editor (which empties
// them). It owns no data: the owner hands it the draft's actions and the selected
// category, and every change goes back through the callbacks.
#include "model/ActionItem.h"
#include "model/ProfileMoveTarget.h"
#include "settings/ActionLibraryRules.h"
#include "settings/MacShortcutsLibraryList.h"
#include "settings/SettingsGuidanceItem.h"

#include <QWidget>

#include <functional>

class ActionCategoryPicker;
class ActionLibraryListModel;
class ActionLibraryListView;
class EmptyActionCategoryView;
class FolderEditingOutsideTapDismiss;
class MonitorLibraryList;
class OverlayScrollView;
class QStackedWidget;
class SettingsGuidancePillRow;
class UnassignDropTarget;

class ActionLibraryView : public QWidget
{
Q_OBJECT
public:
    struct Callbacks
    {
        std::function<void(const ActionItem &)> onEdit;
        std::function<void(const ActionItem &)> onDelete;
        std::function<void(const ActionItem &, const ProfileSelection &)> onCopyToProfile;
        std::function<void(qint64 slotIndex)> onUnassignSlot;
        // Absent: folder-slot drops are refused.
        std::function<void(const QUuid &folderID, qint64 slotIndex)> onUnassignFolderSlot;
        // The whole action list after a reorder (the owner's draft takes it).
        std::function<void(const QList<ActionItem> &)> onActionsChanged;
        std::function<void(ActionType)> onCategoryChanged;
        std::function<void()> onDismissFolderEditing;
    };

    // `lister` reads the Apple Shortcuts names; `openIcon` gives open actions their icons.
    ActionLibraryView(MacShortcutsLibraryList::Lister lister,
                      std::function<QIcon(const ActionItem &)> openIcon, QWidget *parent = nullptr);

    void setCallbacks(Callbacks callbacks);
    void setActions(const QList<ActionItem> &actions);
    void setSelectedCategory(ActionType category);
    void setCopyTargets(const QList<ProfileMoveTarget> &targets);
    void setFolderContentsEditing(bool editing);

    const QList<ActionItem> &actions() const { return m_actions; }
    ActionType selectedCategory() const { return m_category; }
    QList<ActionItem> filteredActions() const;

    // The two hint pills of a category.
    static QList<SettingsGuidanceItem> guidanceItems(ActionType category);

    // Parts, for the window's tests and benchmarks.
    ActionCategoryPicker *picker() const { return m_picker; }
    ActionLibraryListView *listView() const { return m_listView; }
    EmptyActionCategoryView *emptyView() const { return m_empty; }
    MonitorLibraryList *monitorList() const { return m_monitorList; }
    MacShortcutsLibraryList *macShortcutsList() const { return m_macList; }
    SettingsGuidancePillRow *pillRow() const { return m_pills; }
    QWidget *currentContent() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void showCategoryContent();
    ActionLibraryRules::UnassignCallbacks unassignCallbacks() const;
    bool canDropOnList(const DragPayload &payload, int row) const;
    bool dropOnList(const DragPayload &payload, int row);
    void updateListHeight();

    Callbacks m_callbacks;
    QList<ActionItem> m_actions;
    ActionType m_category = ActionType::shortcut;
    bool m_folderEditing = false;

    SettingsGuidancePillRow *m_pills;
    ActionCategoryPicker *m_picker;
    QStackedWidget *m_content;
    OverlayScrollView *m_rowsScroll;
    ActionLibraryListModel *m_listModel;
    ActionLibraryListView *m_listView;
    EmptyActionCategoryView *m_empty;
    MonitorLibraryList *m_monitorList;
    MacShortcutsLibraryList *m_macList;
    UnassignDropTarget *m_dropTarget;
    QList<FolderEditingOutsideTapDismiss *> m_dismissLayers;
};
