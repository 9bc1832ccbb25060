#pragma once
// The rules of the action library that hold no widget: which actions a category shows,
// how a reordered category is written back into the whole list, and what a drop of a
// drag payload on the library or on one of its rows does. The views call these; tests
// drive them directly.
#include "model/ActionItem.h"
#include "model/ActionType.h"
#include "settings/DragPayload.h"

#include <QList>
#include <QUuid>

#include <functional>
#include <optional>

namespace ActionLibraryRules {

// What a drop of a wheel sector asks of the library's owner.
struct UnassignCallbacks
{
    std::function<void(qint64 slotIndex)> onUnassignSlot;
    // Absent: folder-slot drops are refused.
    std::function<void(const QUuid &folderID, qint64 slotIndex)> onUnassignFolderSlot;
};

// Whether the category lists stored actions as rows (the Apple Shortcuts and monitor
// categories show lists of their own).
bool showsActionRows(ActionType category);

// The actions of the category, in their order in the list.
QList<ActionItem> filteredActions(const QList<ActionItem> &actions, ActionType category);

// The whole list after the category's actions were replaced by `categoryActions`: every
// kind grouped in the display order, stably, the category's group being the new list.
// Kinds without rows are never written (the list comes back unchanged).
QList<ActionItem> writeCategory(const QList<ActionItem> &actions, ActionType category,
                                const QList<ActionItem> &categoryActions);

// Moves one element so that it ends at `to`; the others keep their order.
void moveAction(QList<ActionItem> &list, qsizetype from, qsizetype to);

// A drop on the library's area (or on its monitor and Apple Shortcuts lists): a main-ring
// or folder slot is handed to the owner; everything else is refused. True when taken.
bool handleUnassignDrop(const std::optional<DragPayload> &payload, const UnassignCallbacks &callbacks);
// Whether handleUnassignDrop would take the payload (for the drag's hover feedback).
bool canUnassign(const std::optional<DragPayload> &payload, const UnassignCallbacks &callbacks);

// A drop on row `rowIndex` of the shown category: slots are unassigned as above; an
// action of the category (or a library position) moves there, and `actions` becomes the
// regrouped list. True when something changed or was handed on.
bool handleRowDrop(const std::optional<DragPayload> &payload, qsizetype rowIndex,
                   ActionType category, QList<ActionItem> &actions, const UnassignCallbacks &callbacks);
// Whether handleRowDrop would take the payload, without changing anything.
bool canDropOnRow(const std::optional<DragPayload> &payload, qsizetype rowIndex,
                  ActionType category, const QList<ActionItem> &actions,
                  const UnassignCallbacks &callbacks);

} // namespace ActionLibraryRules
