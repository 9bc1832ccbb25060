// Slot and folder editing of a configuration: the operations that the action library
// and the wheel editor apply to the draft they edit. Each works on the active preset,
// writes back through setActiveLayout / setActiveFolders, and leaves the value unchanged
// when an index, folder or action does not fit.
#include "model/AppConfiguration.h"
#include "model/JsonFields.h"
#include "model/MonitorMetric.h"

#include <utility>

namespace {

// Upper bound on the folder slot index that assignActionToFolderSlot accepts, so the highest index
// it can fill is 7, however long the folder's list is.
constexpr qint64 kFolderSlotLimit = 8;

// The index arrives signed and unchecked from the caller, so both ends are tested before at() or
// operator[] may use it. With 6 entries, 0 to 5 pass while -1 and 6 fail.
bool isRingIndexValid(const WheelPreset &preset, qint64 index)
{
    return index >= 0 && index < preset.layout.slotIDs.size();
}

// Index of the first folder of the preset with the id, or -1.
qsizetype folderIndex(const WheelPreset &preset, const QUuid &folderID)
{
    for (qsizetype i = 0; i < preset.folders.size(); ++i) {
        if (preset.folders.at(i).id == folderID)
            return i;
    }
    return -1;
}

// The bound is the length of this folder's own list, which is not assumed to equal that of the
// ring or of another folder.
bool isFolderSlotIndexValid(const WheelFolder &folder, qint64 index)
{
    return index >= 0 && index < folder.slotIDs.size();
}

// Duplicate ids are tolerated: the first entry in list order speaks for the id, and pruneUnused
// and replaceByID rely on that same choice.
qsizetype firstActionIndex(const QList<ActionItem> &actions, const QUuid &id)
{
    for (qsizetype i = 0; i < actions.size(); ++i) {
        if (actions.at(i).id == id)
            return i;
    }
    return -1;
}

} // namespace

// Ring slots hold action ids and folder ids in one list with no marker between them. A slot counts
// as a folder only when its id is found among the active preset's folders, so an empty slot or an
// id without a folder gives false. Callers may dereference the slot after a true result.
bool AppConfiguration::isFolderSlot(qint64 ringIndex) const
{
    if (wheelPresets.isEmpty())
        return false;
    const WheelPreset preset = activeWheelPreset();
    if (!isRingIndexValid(preset, ringIndex))
        return false;
    const auto &slot = preset.layout.slotIDs.at(ringIndex);
    return slot && folderIndex(preset, *slot) >= 0;
}

// Puts the action in the slot whatever stood there. A folder that stood there is deleted from the
// preset, while a replaced action keeps its place in the library, because this method prunes
// nothing.
void AppConfiguration::assignAction(const QUuid &actionID, qint64 ringIndex)
{
    if (wheelPresets.isEmpty() || !isRingIndexValid(activeWheelPreset(), ringIndex))
        return;
    if (isFolderSlot(ringIndex))
        removeFolder(*activeWheelPreset().layout.slotIDs.at(ringIndex));
    // The layout is copied only after removeFolder has written its own changes. A copy taken
    // earlier would bring the removed folder's id back into any other slot that had held it.
    WheelLayout layout = activeWheelPreset().layout;
    layout.slotIDs[ringIndex] = actionID;
    setActiveLayout(layout.sectorCount, layout.slotIDs);
}

void AppConfiguration::assignActionToFolderSlot(const QUuid &actionID, const QUuid &folderID,
                                                qint64 slotIndex)
{
    if (wheelPresets.isEmpty())
        return;
    QList<WheelFolder> folders = activeWheelPreset().folders;
    const qsizetype f = folderIndex(activeWheelPreset(), folderID);
    if (f < 0)
        return;
    // Two bounds apply: the fixed limit of 8 and the real length of the folder's list. In a folder
    // with 6 entries, index 6 passes the first test but fails the second, and writing there would
    // run past the list.
    if (slotIndex < 0 || slotIndex >= kFolderSlotLimit || !isFolderSlotIndexValid(folders.at(f), slotIndex))
        return;
    folders[f].slotIDs[slotIndex] = actionID;
    setActiveFolders(folders);
}

namespace {

// The id of the Apple Shortcut action for the trimmed name: the first such action of the
// library, or a new one appended (the list then sorted by kind). None for a blank name.
std::optional<QUuid> macShortcutActionID(QList<ActionItem> &actions, const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    for (const ActionItem &a : actions) {
        // The comparison is exact and minds case. A request for " Resize " finds an action stored
        // as "Resize", but one for "resize" adds a second action.
        if (a.type == ActionType::macShortcut && a.workflowName == trimmed)
            return a.id;
    }
    ActionItem made;
    made.id = JsonFields::newUUID();
    made.type = ActionType::macShortcut;
    made.label = trimmed;
    made.workflowName = trimmed;
    made.icon = QStringLiteral("wand.and.stars");
    actions.removeIf([&](const ActionItem &a) { return a.id == made.id; });
    actions.append(made);
    ActionItem::sortByTypeOrder(actions);
    // The id is read from the local item, because sorting may have moved the appended one to
    // another position.
    return made.id;
}

// The id of the metric's built-in monitor action, added to the library when missing.
QUuid monitorActionID(QList<ActionItem> &actions, MonitorMetric metric)
{
    const ActionItem builtIn = metric.builtInAction();
    if (firstActionIndex(actions, builtIn.id) >= 0)
        return builtIn.id;
    actions.removeIf([&](const ActionItem &a) { return a.id == builtIn.id; });
    actions.append(builtIn);
    ActionItem::sortByTypeOrder(actions);
    return builtIn.id;
}

} // namespace

void AppConfiguration::assignMacShortcut(const QString &shortcutName, qint64 ringIndex)
{
    // A blank name gives no id, so neither the library nor the slot changes.
    if (const auto id = macShortcutActionID(actions, shortcutName))
        assignAction(*id, ringIndex);
}

void AppConfiguration::placeMacShortcutInFolder(const QString &shortcutName, const QUuid &folderID,
                                                qint64 slotIndex)
{
    if (const auto id = macShortcutActionID(actions, shortcutName))
        assignActionToFolderSlot(*id, folderID, slotIndex);
}

void AppConfiguration::assignMonitor(MonitorMetric metric, qint64 ringIndex)
{
    // The metric's action enters the library before its id goes into the slot, so the slot names
    // an action that exists.
    assignAction(monitorActionID(actions, metric), ringIndex);
}

void AppConfiguration::assignMonitorToFolderSlot(MonitorMetric metric, const QUuid &folderID,
                                                 qint64 slotIndex)
{
    assignActionToFolderSlot(monitorActionID(actions, metric), folderID, slotIndex);
}

// Empties one ring slot. A folder is removed as a whole. An action is taken out of the slot, and
// if it is an Apple Shortcut or a monitor that no slot of any preset uses now, it leaves the
// library too.
void AppConfiguration::clearSlot(qint64 ringIndex)
{
    if (wheelPresets.isEmpty() || !isRingIndexValid(activeWheelPreset(), ringIndex))
        return;
    if (isFolderSlot(ringIndex)) {
        // The folder goes with its slot; the actions it held stay in the library.
        removeFolder(*activeWheelPreset().layout.slotIDs.at(ringIndex));
        return;
    }
    WheelLayout layout = activeWheelPreset().layout;
    // The id must be kept before the reset, as the pruning below needs it. For a slot that was
    // already empty it holds nothing, and both prune calls return at once.
    const std::optional<QUuid> former = layout.slotIDs.at(ringIndex);
    layout.slotIDs[ringIndex].reset();
    setActiveLayout(layout.sectorCount, layout.slotIDs);
    // Pruning comes after the layout is written back, because isActionReferenced reads the stored
    // presets and would otherwise still find the id in this slot. At most one of the two calls
    // removes something, since each accepts a different kind.
    pruneUnusedMacShortcut(former);
    pruneUnusedMonitor(former);
}

void AppConfiguration::clearFolderSlot(const QUuid &folderID, qint64 slotIndex)
{
    if (wheelPresets.isEmpty())
        return;
    QList<WheelFolder> folders = activeWheelPreset().folders;
    const qsizetype f = folderIndex(activeWheelPreset(), folderID);
    if (f < 0 || !isFolderSlotIndexValid(folders.at(f), slotIndex))
        return;
    // Same order as in clearSlot: remember the id, write the emptied slot back, then prune.
    // Pruning first would find the action still referenced by this folder.
    const std::optional<QUuid> former = folders.at(f).slotIDs.at(slotIndex);
    folders[f].slotIDs[slotIndex].reset();
    setActiveFolders(folders);
    pruneUnusedMacShortcut(former);
    pruneUnusedMonitor(former);
}

namespace {

// Removes the action a slot used to hold when it has the given kind and no preset places it any
// more. With a monitor in two slots, clearing the first leaves it in the library and clearing the
// second removes it. Actions of other kinds stay even when unplaced.
void pruneUnused(AppConfiguration &configuration, const std::optional<QUuid> &formerSlotID,
                 ActionType kind)
{
    if (!formerSlotID)
        return;
    const qsizetype first = firstActionIndex(configuration.actions, *formerSlotID);
    if (first < 0 || configuration.actions.at(first).type != kind)
        return;
    if (configuration.isActionReferenced(*formerSlotID))
        return;
    const QUuid id = *formerSlotID;
    configuration.actions.removeIf([&](const ActionItem &a) { return a.id == id; });
}

} // namespace

void AppConfiguration::pruneUnusedMacShortcut(const std::optional<QUuid> &formerSlotID)
{
    pruneUnused(*this, formerSlotID, ActionType::macShortcut);
}

void AppConfiguration::pruneUnusedMonitor(const std::optional<QUuid> &formerSlotID)
{
    pruneUnused(*this, formerSlotID, ActionType::monitor);
}

bool AppConfiguration::isActionReferenced(const QUuid &actionID) const
{
    // Every preset counts, not only the active one: the presets share the action list,
    // and a duplicated preset places the same actions. An action that another preset
    // still shows must survive the emptying of its last slot in this one.
    for (const WheelPreset &preset : wheelPresets) {
        // An empty slot holds no value and never equals an id, so only filled slots can match.
        if (preset.layout.slotIDs.contains(actionID))
            return true;
        for (const WheelFolder &folder : preset.folders) {
            if (folder.slotIDs.contains(actionID))
                return true;
        }
    }
    return false;
}

// Exchanges two ring entries whatever they are: actions, folders or empty slots. Only ids move, so
// a folder keeps its contents, and swapping with an empty slot amounts to a move.
void AppConfiguration::swapSlots(qint64 first, qint64 second)
{
    if (wheelPresets.isEmpty() || first == second)
        return;
    WheelLayout layout = activeWheelPreset().layout;
    // swapItemsAt needs both positions to lie inside the list, so one bad index cancels the whole
    // swap.
    if (first < 0 || second < 0 || first >= layout.slotIDs.size() || second >= layout.slotIDs.size())
        return;
    layout.slotIDs.swapItemsAt(first, second);
    setActiveLayout(layout.sectorCount, layout.slotIDs);
}

void AppConfiguration::swapFolderSlots(const QUuid &folderID, qint64 first, qint64 second)
{
    if (wheelPresets.isEmpty() || first == second)
        return;
    QList<WheelFolder> folders = activeWheelPreset().folders;
    const qsizetype f = folderIndex(activeWheelPreset(), folderID);
    if (f < 0 || !isFolderSlotIndexValid(folders.at(f), first)
        || !isFolderSlotIndexValid(folders.at(f), second))
        return;
    folders[f].slotIDs.swapItemsAt(first, second);
    setActiveFolders(folders);
}

// Exchanges a ring entry with a folder entry, and either may be empty. If the ring slot holds A
// and the folder slot nothing, A ends up in the folder and the ring slot is empty.
void AppConfiguration::swapSlotWithFolderSlot(qint64 ringIndex, const QUuid &folderID, qint64 slotIndex)
{
    if (wheelPresets.isEmpty())
        return;
    const WheelPreset preset = activeWheelPreset();
    if (!isRingIndexValid(preset, ringIndex))
        return;
    const qsizetype f = folderIndex(preset, folderID);
    if (f < 0 || !isFolderSlotIndexValid(preset.folders.at(f), slotIndex))
        return;
    if (isFolderSlot(ringIndex))
        return; // a folder never goes into a folder
    WheelLayout layout = preset.layout;
    QList<WheelFolder> folders = preset.folders;
    // Both entries are read before either list is changed. Otherwise the second write would put
    // back the value that the first had just stored.
    const std::optional<QUuid> ringEntry = layout.slotIDs.at(ringIndex);
    const std::optional<QUuid> folderEntry = folders.at(f).slotIDs.at(slotIndex);
    layout.slotIDs[ringIndex] = folderEntry;
    setActiveLayout(layout.sectorCount, layout.slotIDs);
    folders[f].slotIDs[slotIndex] = ringEntry;
    setActiveFolders(folders);
}

WheelFolder AppConfiguration::createFolder(const QString &label, const QString &icon, qint64 ringIndex)
{
    WheelFolder folder;
    folder.id = JsonFields::newUUID();
    folder.label = label;
    folder.icon = icon;
    // The list is filled with empty entries from the start, because the index checks compare
    // against its length and would refuse every position of an empty list.
    folder.slotIDs = SlotList(WheelLayout::kSlotCount, std::nullopt);
    // Without a preset there is nowhere to store the folder, so the caller gets one that belongs
    // to no wheel.
    if (wheelPresets.isEmpty())
        return folder;
    QList<WheelFolder> folders = activeWheelPreset().folders;
    // The folder must be among the preset's folders before its id goes into the ring, since
    // isFolderSlot recognises a folder by that lookup.
    folders.append(folder);
    setActiveFolders(folders);
    placeFolderInSlot(folder.id, ringIndex);
    return folder;
}

void AppConfiguration::placeFolderInSlot(const QUuid &folderID, qint64 ringIndex)
{
    if (wheelPresets.isEmpty() || !isRingIndexValid(activeWheelPreset(), ringIndex))
        return;
    if (isFolderSlot(ringIndex)) {
        const QUuid standing = *activeWheelPreset().layout.slotIDs.at(ringIndex);
        // A different folder in the slot is deleted, but placing a folder where it already stands
        // must not delete that very folder.
        if (standing != folderID)
            removeFolder(standing);
    }
    WheelLayout layout = activeWheelPreset().layout;
    layout.slotIDs[ringIndex] = folderID;
    setActiveLayout(layout.sectorCount, layout.slotIDs);
}

// Replaces the whole folder, slots included, with the one passed in, so the caller should start
// from the current folder and not from a partly filled one. The id stays the same, so the ring
// needs no change.
void AppConfiguration::updateFolder(const WheelFolder &folder)
{
    if (wheelPresets.isEmpty())
        return;
    QList<WheelFolder> folders = activeWheelPreset().folders;
    const qsizetype f = folderIndex(activeWheelPreset(), folder.id);
    if (f < 0)
        return;
    folders[f] = folder;
    setActiveFolders(folders);
}

// Deletes the folder and empties every ring slot of the active preset that shows it. Slots are
// reset in place rather than erased, so the other entries keep their positions. The actions inside
// the folder are not touched.
void AppConfiguration::removeFolder(const QUuid &folderID)
{
    if (wheelPresets.isEmpty() || folderIndex(activeWheelPreset(), folderID) < 0)
        return;
    QList<WheelFolder> folders = activeWheelPreset().folders;
    folders.removeIf([&](const WheelFolder &f) { return f.id == folderID; });
    setActiveFolders(folders);
    WheelLayout layout = activeWheelPreset().layout;
    for (auto &slot : layout.slotIDs) {
        if (slot == folderID)
            slot.reset();
    }
    setActiveLayout(layout.sectorCount, layout.slotIDs);
}

// Takes the action out of the library, then out of the ring and the folders of the active preset.
// An unknown id returns early and no slot is looked at.
void AppConfiguration::removeAction(const QUuid &actionID)
{
    if (firstActionIndex(actions, actionID) < 0)
        return;
    actions.removeIf([&](const ActionItem &a) { return a.id == actionID; });
    if (wheelPresets.isEmpty())
        return;
    // Only the active preset is cleared; another preset that placed the action keeps
    // the id, which names nothing now and shows as an empty sector.
    WheelLayout layout = activeWheelPreset().layout;
    for (auto &slot : layout.slotIDs) {
        if (slot == actionID)
            slot.reset();
    }
    setActiveLayout(layout.sectorCount, layout.slotIDs);
    QList<WheelFolder> folders = activeWheelPreset().folders;
    for (WheelFolder &folder : folders) {
        for (auto &slot : folder.slotIDs) {
            if (slot == actionID)
                slot.reset();
        }
    }
    setActiveFolders(folders);
}

// The edited action keeps its place in the list, as nothing is sorted here. Without a matching id
// the list stays as it is; the action is not appended.
void ActionItem::replaceByID(QList<ActionItem> &actions, const ActionItem &edited)
{
    const qsizetype i = firstActionIndex(actions, edited.id);
    if (i >= 0)
        actions[i] = edited;
}

