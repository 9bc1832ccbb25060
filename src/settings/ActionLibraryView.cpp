/*
 * Builds the action library panel and keeps its category, action list and owner callbacks in step
 * with the widgets that show them. A category change or a new list leads to one place that picks
 * the page: the rows, the empty hint, or the lists for monitors and shortcuts. Drops on the rows
 * come back through callbacks, are judged by the library rules, and a reorder is shown here before
 * the owner hears of it. Folder editing is a shared mode in which clicks on the panel's parts ask
 * the owner to end it.
 */
#include "settings/ActionLibraryView.h"

#include "settings/ActionCategoryPicker.h"
#include "settings/ActionLibraryListModel.h"
#include "settings/ActionLibraryListView.h"
#include "settings/EmptyActionCategoryView.h"
#include "settings/FolderEditingOutsideTapDismiss.h"
#include "settings/MonitorLibraryList.h"
#include "settings/OverlayScrollView.h"
#include "settings/SettingsDesign.h"
#include "settings/SettingsGuidancePillRow.h"
#include "settings/UnassignDropTarget.h"

#include <QEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

ActionLibraryView::ActionLibraryView(MacShortcutsLibraryList::Lister lister,
                                     std::function<QIcon(const ActionItem &)> openIcon, QWidget *parent)
    : QWidget(parent)
    , m_pills(new SettingsGuidancePillRow(guidanceItems(ActionType::shortcut), this))
    , m_picker(new ActionCategoryPicker(this))
    , m_content(new QStackedWidget(this))
    , m_rowsScroll(new OverlayScrollView(this))
    , m_listModel(new ActionLibraryListModel(std::move(openIcon), this))
    , m_listView(new ActionLibraryListView(m_listModel))
    , m_empty(new EmptyActionCategoryView(ActionType::shortcut, this))
    , m_monitorList(new MonitorLibraryList({}, this))
    , m_macList(new MacShortcutsLibraryList(std::move(lister), {}, this))
    , m_dropTarget(new UnassignDropTarget(this, {}))
{
    setAccessibleName(QStringLiteral("动作库"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(int(SettingsDesign::sectionSpacing));
    layout->addWidget(m_pills);
    layout->addWidget(m_picker);
    layout->addWidget(m_content, 1);

    m_rowsScroll->setContent(m_listView);
    m_listView->setScrollerInset(OverlayScrollView::overlayScrollerTrailingPadding());
    // The rows page is the list alone; the empty hint is its own page.
    m_content->addWidget(m_rowsScroll);
    m_content->addWidget(m_empty);
    m_content->addWidget(m_monitorList);
    m_content->addWidget(m_macList);

    // The callback is looked up when the click comes, not copied here, so these layers follow a
    // later setCallbacks().
    const auto dismiss = [this] {
        if (m_callbacks.onDismissFolderEditing)
            m_callbacks.onDismissFolderEditing();
    };
    // Only the pills, the picker and the empty page get a layer here. The monitor and shortcut
    // lists are given the mode through setFolderEditing(), and the rows report background clicks
    // themselves.
    for (QWidget *w : {static_cast<QWidget *>(m_pills), static_cast<QWidget *>(m_picker),
                       static_cast<QWidget *>(m_empty)})
        m_dismissLayers.append(new FolderEditingOutsideTapDismiss(w, dismiss));

    connect(m_picker, &ActionCategoryPicker::selectionChanged, this, [this](ActionType category) {
        // The panel switches first, so an owner reacting to the callback already finds the new
        // category in place.
        setSelectedCategory(category);
        if (m_callbacks.onCategoryChanged)
            m_callbacks.onCategoryChanged(category);
    });
    m_listView->setDark(SettingsDesign::schemeOf(this) == ColorScheme::Dark);
    // Installs the list's drop handlers and passes the folder-editing state on even before an
    // owner has supplied callbacks; the absent ones are then empty functions.
    setCallbacks({});
}

void ActionLibraryView::setCallbacks(Callbacks callbacks)
{
    m_callbacks = std::move(callbacks);
    // The children receive copies of the two unassign functions, so replacing the owner's
    // callbacks must run through here to reach them.
    const auto unassign = unassignCallbacks();
    m_dropTarget->setCallbacks(unassign);
    m_monitorList->setCallbacks(unassign);
    m_macList->setCallbacks(unassign);
    ActionLibraryListView::Callbacks list;
    list.onEdit = m_callbacks.onEdit;
    list.onDelete = m_callbacks.onDelete;
    list.onCopyToProfile = m_callbacks.onCopyToProfile;
    // These capture the view rather than its data, so each query sees the category and actions of
    // that moment.
    list.canDrop = [this](const DragPayload &p, int row) { return canDropOnList(p, row); };
    list.drop = [this](const DragPayload &p, int row) { return dropOnList(p, row); };
    list.onBackgroundClick = [this] {
        // The list reports background clicks in any mode; the mode flag is tested here so that
        // they reach the owner only during folder editing.
        if (m_folderEditing && m_callbacks.onDismissFolderEditing)
            m_callbacks.onDismissFolderEditing();
    };
    m_listView->setCallbacks(std::move(list));
    // Hands the monitor and shortcut lists their dismiss handler again, with the editing state
    // unchanged.
    setFolderContentsEditing(m_folderEditing);
}

ActionLibraryRules::UnassignCallbacks ActionLibraryView::unassignCallbacks() const
{
    ActionLibraryRules::UnassignCallbacks callbacks;
    callbacks.onUnassignSlot = m_callbacks.onUnassignSlot;
    callbacks.onUnassignFolderSlot = m_callbacks.onUnassignFolderSlot;
    return callbacks;
}

bool ActionLibraryView::canDropOnList(const DragPayload &payload, int row) const
{
    // A negative row means the space below the rows. There is no position to move to there, so
    // only wheel slots can be taken.
    if (row < 0)
        return ActionLibraryRules::canUnassign(payload, unassignCallbacks());
    return ActionLibraryRules::canDropOnRow(payload, row, m_category, m_actions, unassignCallbacks());
}

bool ActionLibraryView::dropOnList(const DragPayload &payload, int row)
{
    if (row < 0)
        return ActionLibraryRules::handleUnassignDrop(payload, unassignCallbacks());
    // The rules write a reorder into this copy. Dragging the first of three texts A, B, C onto the
    // third gives B, C, A, which differs from m_actions and is then shown and reported.
    QList<ActionItem> actions = m_actions;
    if (!ActionLibraryRules::handleRowDrop(payload, row, m_category, actions, unassignCallbacks()))
        return false;
    if (actions != m_actions) {
        // Storing the list before telling the owner means that an owner passing the same list
        // straight back ends at the equality test in setActions().
        setActions(actions);
        if (m_callbacks.onActionsChanged)
            m_callbacks.onActionsChanged(actions);
    }
    // Also reached when a wheel slot was handed to the owner, so the drop counts as taken without
    // a reorder.
    return true;
}

void ActionLibraryView::setActions(const QList<ActionItem> &actions)
{
    // An equal list leaves the page, the rows and the scroll position alone.
    if (actions == m_actions)
        return;
    m_actions = actions;
    showCategoryContent();
}

void ActionLibraryView::setSelectedCategory(ActionType category)
{
    if (m_picker->selection() != category)
        m_picker->setSelection(category);
    // The pills are compared as well as the category, so the shortcut is taken only when the
    // guidance on show already belongs to it.
    if (category == m_category && m_pills->items() == guidanceItems(category))
        return;
    m_category = category;
    m_pills->setItems(guidanceItems(category));
    showCategoryContent();
}

void ActionLibraryView::setCopyTargets(const QList<ProfileMoveTarget> &targets)
{
    m_listView->setCopyTargets(targets);
}

void ActionLibraryView::setFolderContentsEditing(bool editing)
{
    // Kept because setCallbacks() applies the mode again and the list's background click tests it.
    m_folderEditing = editing;
    for (FolderEditingOutsideTapDismiss *layer : m_dismissLayers)
        layer->setActive(editing);
    const auto dismiss = [this] {
        if (m_callbacks.onDismissFolderEditing)
            m_callbacks.onDismissFolderEditing();
    };
    m_monitorList->setFolderEditing(editing, dismiss);
    m_macList->setFolderEditing(editing, dismiss);
}

QList<ActionItem> ActionLibraryView::filteredActions() const
{
    return ActionLibraryRules::filteredActions(m_actions, m_category);
}

QWidget *ActionLibraryView::currentContent() const
{
    return m_content->currentWidget();
}

void ActionLibraryView::showCategoryContent()
{
    // The two categories with lists of their own return before the row model is touched, so it
    // still holds the rows shown last.
    if (m_category == ActionType::monitor) {
        m_content->setCurrentWidget(m_monitorList);
        return;
    }
    if (m_category == ActionType::macShortcut) {
        m_content->setCurrentWidget(m_macList);
        return;
    }
    const QList<ActionItem> shown = filteredActions();
    // Must be worked out before setActions() replaces the old rows. The first old row stands for
    // the whole list, since the model is filled with one category at a time. Going from texts to
    // monitors and back to texts is therefore no switch, and neither is a reorder, so the scroll
    // position is not reset.
    const bool switching = m_listModel->actions().isEmpty() || shown.isEmpty()
                           || m_listModel->actions().first().type != m_category;
    m_listModel->setActions(shown);
    // Runs after the model has its new rows, because the height is computed from their count, and
    // before the scroll bar is set.
    updateListHeight();
    if (shown.isEmpty()) {
        m_empty->setCategory(m_category);
        m_content->setCurrentWidget(m_empty);
        return;
    }
    if (switching)
        m_rowsScroll->verticalScrollBar()->setValue(0);
    m_content->setCurrentWidget(m_rowsScroll);
}

// The height is fixed, so this has to follow a change in the number of rows. With a row height of
// 42, three rows give 126 + 10 = 136; with no rows only the padding remains.
void ActionLibraryView::updateListHeight()
{
    // The list is as tall as its rows, plus 10 below the last; the overlay scroll view
    // scrolls it and the list view paints only the rows in sight.
    m_listView->setFixedHeight(m_listModel->rowCount() * ActionLibraryRowDelegate::rowHeight()
                               + int(SettingsDesign::listBottomPadding));
}

void ActionLibraryView::changeEvent(QEvent *event)
{
    // A switch between light and dark arrives as a palette change. The list keeps its own dark
    // flag for painting, so it is told here; the base class still gets the event.
    if (event->type() == QEvent::PaletteChange)
        m_listView->setDark(SettingsDesign::schemeOf(this) == ColorScheme::Dark);
    QWidget::changeEvent(event);
}

QList<SettingsGuidanceItem> ActionLibraryView::guidanceItems(ActionType category)
{
    const SettingsGuidanceItem toWheel{QStringLiteral("拖到轮盘添加"), QStringLiteral("arrow.up.right.circle")};
    switch (category) {
    case ActionType::macShortcut:
        return {{QStringLiteral("读取本机快捷指令"), QStringLiteral("list.bullet.rectangle")}, toWheel};
    case ActionType::monitor:
        return {{QStringLiteral("内置监视项"), QStringLiteral("gauge.with.dots.needle.50percent")}, toWheel};
    case ActionType::stickyNote:
        return {{QStringLiteral("所有配置共用"), QStringLiteral("rectangle.stack")}, toWheel};
    default:
        // Reached by the kinds without a case above, whose rows can be reordered by dragging; the
        // drag-to-wheel hint follows in each category.
        return {{QStringLiteral("拖动排序"), QStringLiteral("arrow.up.arrow.down")}, toWheel};
    }
}
