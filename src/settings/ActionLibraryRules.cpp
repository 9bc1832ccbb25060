/*
 * Decides what a drag payload may do to the library and carries it out on plain lists, without
 * touching a widget. A row drop goes one of two ways: wheel slots are passed to the owner's
 * callbacks, while actions and library positions are resolved to a source row, moved within the
 * filtered category and written back into the whole list. The query functions use the same checks
 * as the functions that act, so hover feedback matches the outcome of a drop as long as lists and
 * callbacks stay the same.
 */
#include "settings/ActionLibraryRules.h"

#include <algorithm>

namespace ActionLibraryRules {

namespace {

// The source row of a move, or nothing when the payload cannot move anything here.
std::optional<qsizetype> moveSource(const DragPayload &payload, const QList<ActionItem> &shown)
{
    // The id is looked up among the shown rows only, so an action of another category finds no
    // source and its drop is refused. A library position is passed on unchecked; isMove tests its
    // range.
    if (payload.kind() == DragPayload::Kind::action) {
        for (qsizetype i = 0; i < shown.size(); ++i) {
            if (shown.at(i).id == payload.actionID())
                return i;
        }
        return std::nullopt;
    }
    if (payload.kind() == DragPayload::Kind::libraryPosition)
        return qsizetype(payload.index());
    return std::nullopt;
}

bool isMove(const std::optional<qsizetype> &from, qsizetype to, qsizetype count)
{
    // The leading test of `from` guards the dereferences after it. Dropping a row on itself is no
    // move, and with 3 rows only 0 to 2 are valid at either end.
    return from && *from != to && *from >= 0 && *from < count && to >= 0 && to < count;
}

} // namespace

bool showsActionRows(ActionType category)
{
    return category != ActionType::macShortcut && category != ActionType::monitor;
}

QList<ActionItem> filteredActions(const QList<ActionItem> &actions, ActionType category)
{
    QList<ActionItem> result;
    if (!showsActionRows(category))
        return result;
    for (const ActionItem &a : actions) {
        if (a.type == category)
            result.append(a);
    }
    return result;
}

QList<ActionItem> writeCategory(const QList<ActionItem> &actions, ActionType category,
                                const QList<ActionItem> &categoryActions)
{
    if (!showsActionRows(category))
        return actions;
    QList<ActionType> order = ActionType::allCases();
    // Kinds with equal display order keep their order from allCases(), so the grouping comes out
    // the same on each call.
    std::stable_sort(order.begin(), order.end(),
                     [](ActionType a, ActionType b) { return a.displayOrder() < b.displayOrder(); });
    QList<ActionItem> result;
    result.reserve(actions.size() - filteredActions(actions, category).size() + categoryActions.size());
    for (ActionType kind : order) {
        if (kind == category) {
            // The new group goes in at the category's own place in the display order, and its old
            // entries are skipped by the continue, so they do not appear twice.
            result.append(categoryActions);
            continue;
        }
        for (const ActionItem &a : actions) {
            if (a.type == kind)
                result.append(a);
        }
    }
    return result;
}

void moveAction(QList<ActionItem> &list, qsizetype from, qsizetype to)
{
    if (from < 0 || from >= list.size() || to < 0 || to >= list.size() || from == to)
        return;
    // `to` is the final index, counted after removal: moving 0 to 2 in A, B, C, D gives B, C, A,
    // D.
    list.move(from, to);
}

bool canUnassign(const std::optional<DragPayload> &payload, const UnassignCallbacks &callbacks)
{
    if (!payload)
        return false;
    if (payload->kind() == DragPayload::Kind::slot)
        return bool(callbacks.onUnassignSlot);
    if (payload->kind() == DragPayload::Kind::folderSlot)
        return bool(callbacks.onUnassignFolderSlot);
    return false;
}

bool handleUnassignDrop(const std::optional<DragPayload> &payload, const UnassignCallbacks &callbacks)
{
    // This check also proves that the matching callback is set and that the kind is one of the two
    // slot kinds, which the plain else below relies on.
    if (!canUnassign(payload, callbacks))
        return false;
    if (payload->kind() == DragPayload::Kind::slot)
        callbacks.onUnassignSlot(payload->index());
    else
        callbacks.onUnassignFolderSlot(payload->folderID(), payload->index());
    return true;
}

bool canDropOnRow(const std::optional<DragPayload> &payload, qsizetype rowIndex,
                  ActionType category, const QList<ActionItem> &actions,
                  const UnassignCallbacks &callbacks)
{
    if (!payload)
        return false;
    // Wheel slots are settled before any row logic, so rowIndex plays no part for them.
    if (payload->isWheelSlot())
        return canUnassign(payload, callbacks);
    const QList<ActionItem> shown = filteredActions(actions, category);
    return isMove(moveSource(*payload, shown), rowIndex, shown.size());
}

bool handleRowDrop(const std::optional<DragPayload> &payload, qsizetype rowIndex,
                   ActionType category, QList<ActionItem> &actions, const UnassignCallbacks &callbacks)
{
    if (!payload)
        return false;
    if (payload->isWheelSlot())
        return handleUnassignDrop(payload, callbacks);
    // The move is made on a copy of the category; `actions` is assigned only after the move has
    // been accepted, so a refused drop leaves it as it was.
    QList<ActionItem> shown = filteredActions(actions, category);
    const auto from = moveSource(*payload, shown);
    if (!isMove(from, rowIndex, shown.size()))
        return false;
    moveAction(shown, *from, rowIndex);
    actions = writeCategory(actions, category, shown);
    return true;
}

} // namespace ActionLibraryRules
