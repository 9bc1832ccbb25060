// Preset operations of a configuration: stepping, adding, renaming and deleting presets,
// and copying a preset with its folders and actions into another configuration.
#include "model/AppConfiguration.h"
#include "model/ConfigStore.h"
#include "model/JsonFields.h"
#include "model/MonitorMetric.h"

#include <QHash>
#include <QSet>

// Steps through the presets as a ring, forward or backward, and only reports the id without
// activating it. An offset that is a multiple of the count gives the starting preset again.
std::optional<QUuid> AppConfiguration::presetIDAtOffset(qint64 offset) const
{
    const qint64 count = wheelPresets.size();
    if (count < 2)
        return std::nullopt;
    // A negative index means the active preset was not found, and stepping then starts from the
    // first one.
    qint64 index = activeWheelPresetIndex();
    if (index < 0)
        index = 0;
    // The remainder in C++ keeps the sign, so count is added before the last division. With 3
    // presets, index 0 and offset -1, the inner sum is -1, adding 3 gives 2, and the last preset
    // is chosen. Reducing the offset first keeps the addition from overflowing.
    const qint64 target = ((index + offset % count) % count + count) % count;
    return wheelPresets.at(target).id;
}

QString AppConfiguration::nextPresetName() const
{
    auto taken = [this](const QString &name) {
        for (const WheelPreset &p : wheelPresets) {
            if (p.name == name)
                return true;
        }
        return false;
    };
    // Counting starts one above the number of presets and moves up past names in use. With two
    // presets, one of them already named with 3, the result carries 4.
    qint64 n = wheelPresets.size() + 1;
    QString candidate = QStringLiteral("预设 %1").arg(n);
    while (taken(candidate))
        candidate = QStringLiteral("预设 %1").arg(++n);
    return candidate;
}

// Appends a preset and makes it active, so that later calls of setActiveLayout and
// setActiveFolders write to it; mergeImportedPreset depends on this. A given name is taken as it
// is, without trimming or a check for duplicates.
QUuid AppConfiguration::addPreset(bool copyActivePreset, const std::optional<QString> &name)
{
    WheelPreset preset;
    preset.id = JsonFields::newUUID();
    preset.name = name ? *name : nextPresetName();
    if (copyActivePreset && !wheelPresets.isEmpty()) {
        // Folder ids are copied unchanged along with the ring, so the ring's folder slots still
        // match the copied folders. The two presets share action ids, as the library is common to
        // both.
        const WheelPreset active = activeWheelPreset();
        preset.layout.sectorCount = active.layout.sectorCount;
        preset.layout.slotIDs = active.layout.slotIDs;
        preset.folders = active.folders;
    } else {
        preset.layout = WheelLayout::empty();
    }
    wheelPresets.append(preset);
    activeWheelPresetID = preset.id;
    return preset.id;
}

void AppConfiguration::renamePreset(const QUuid &presetID, const QString &name)
{
    // A blank name keeps the old one. Uniqueness is not enforced here, so two presets may end up
    // with the same name.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return;
    for (WheelPreset &p : wheelPresets) {
        if (p.id == presetID) {
            p.name = trimmed;
            return;
        }
    }
}

// Returns true only if a preset was removed. The last remaining preset is refused, and so is an
// unknown id. The actions it placed stay in the library.
bool AppConfiguration::deletePreset(const QUuid &presetID)
{
    if (wheelPresets.size() < 2)
        return false;
    for (qsizetype i = 0; i < wheelPresets.size(); ++i) {
        if (wheelPresets.at(i).id != presetID)
            continue;
        wheelPresets.removeAt(i);
        // The active id must not point at the removed preset. With A, B and C and B active,
        // deleting B activates A; deleting an inactive preset leaves the choice alone.
        if (activeWheelPresetID == presetID)
            activeWheelPresetID = wheelPresets.first().id;
        return true;
    }
    return false;
}

// Returns the trimmed name if the target has no preset called that, otherwise the name with the
// first free number from 2 on. With "Work" and "Work 2" taken it gives "Work 3". The loop ends
// because the target holds a finite number of names.
QString AppConfiguration::uniquePresetName(const QString &baseName, const AppConfiguration &target)
{
    QString base = baseName.trimmed();
    if (base.isEmpty())
        base = QStringLiteral("预设");
    auto taken = [&target](const QString &name) {
        for (const WheelPreset &p : target.wheelPresets) {
            if (p.name == name)
                return true;
        }
        return false;
    };
    if (!taken(base))
        return base;
    for (qint64 n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 %2").arg(base, QString::number(n));
        if (!taken(candidate))
            return candidate;
    }
}

// Looks for an action in the target that can stand in for the given one: first by id and kind,
// then by the content that matters for its kind. Missing or blank keys, names or paths match
// nothing, so two incomplete actions are not taken for the same one.
std::optional<QUuid> AppConfiguration::equivalentActionID(const ActionItem &action,
                                                          const QList<ActionItem> &targetActions)
{
    // The first target action with the same id decides when it is of the same kind.
    for (const ActionItem &t : targetActions) {
        if (t.id == action.id) {
            if (t.type == action.type)
                return t.id;
            // The id belongs to another kind here, so it proves nothing, and the search goes on by
            // content.
            break;
        }
    }

    auto firstMatching = [&targetActions](auto &&matches) -> std::optional<QUuid> {
        for (const ActionItem &t : targetActions) {
            if (matches(t))
                return t.id;
        }
        return std::nullopt;
    };

    switch (action.type) {
    case ActionType::shortcut: {
        const QString keys = action.shortcut.value_or(QString()).trimmed();
        if (keys.isEmpty())
            return std::nullopt;
        // Only the source's keys are trimmed; the target's are compared as stored. " Ctrl+C "
        // therefore matches a stored "ctrl+c".
        return firstMatching([&](const ActionItem &t) {
            return t.type == ActionType::shortcut && t.shortcut
                && QString::compare(*t.shortcut, keys, Qt::CaseInsensitive) == 0;
        });
    }
    case ActionType::text:
        // Only absent content is refused. Text is compared exactly, spaces and case included,
        // because a difference there would change what is inserted.
        if (!action.content)
            return std::nullopt;
        return firstMatching([&](const ActionItem &t) {
            return t.type == ActionType::text && t.content == action.content;
        });
    case ActionType::openApp: {
        const QuickOpenTarget kind = action.effectiveOpenTarget();
        // Apps are matched by bundle identifier; the other targets by their content together with
        // the target kind, so equal content opened in another way is no match.
        if (kind == QuickOpenTarget::app) {
            const QString bundle = action.bundleIdentifier.value_or(QString()).trimmed();
            if (bundle.isEmpty())
                return std::nullopt;
            return firstMatching([&](const ActionItem &t) {
                return t.type == ActionType::openApp && t.effectiveOpenTarget() == QuickOpenTarget::app
                    && t.bundleIdentifier == bundle;
            });
        }
        const QString path = action.content.value_or(QString()).trimmed();
        if (path.isEmpty())
            return std::nullopt;
        return firstMatching([&](const ActionItem &t) {
            return t.type == ActionType::openApp && t.content == path && t.effectiveOpenTarget() == kind;
        });
    }
    case ActionType::macShortcut: {
        const QString name = action.workflowName.value_or(QString()).trimmed();
        if (name.isEmpty())
            return std::nullopt;
        return firstMatching([&](const ActionItem &t) {
            return t.type == ActionType::macShortcut && t.workflowName == name;
        });
    }
    case ActionType::shellScript:
        if (!action.content)
            return std::nullopt;
        return firstMatching([&](const ActionItem &t) {
            return t.type == ActionType::shellScript && t.content == action.content;
        });
    case ActionType::monitor: {
        // The metric's built-in action is preferred when the target has it, even if the source
        // action carries a different id. Otherwise a monitor with the same content will do.
        const QUuid builtInID = MonitorMetric::fromContent(action.content).builtInActionID();
        if (firstMatching([&](const ActionItem &t) { return t.id == builtInID; }))
            return builtInID;
        return firstMatching([&](const ActionItem &t) {
            return t.type == ActionType::monitor && t.content == action.content;
        });
    }
    // Only the id match above can pair sticky notes. copyPreset sends them to its resolver and
    // never gets here with one.
    case ActionType::stickyNote:
        return std::nullopt;
    }
    return std::nullopt;
}

// Appends a copy of the preset to the target and brings along the actions it places, reusing
// equivalent ones. The source is only read, and the target's active preset does not change.
// Folders get new ids, and slots are rewritten through the two tables.
AppConfiguration::PresetCopyResult
AppConfiguration::copyPreset(const WheelPreset &preset, const std::optional<QString> &name,
                             const AppConfiguration &source, AppConfiguration &target,
                             const StickyNoteResolver &resolveStickyNote)
{
    const StickyNoteResolver resolve = resolveStickyNote
        ? resolveStickyNote
        : StickyNoteResolver([](const ActionItem &note) {
              return ConfigStore::shared().resolveGlobalStickyNote(note);
          });

    PresetCopyResult result;
    QHash<QUuid, QUuid> actionTable;
    QHash<QUuid, QUuid> folderTable;
    QSet<QUuid> sourceFolderIDs;
    for (const WheelFolder &f : preset.folders)
        sourceFolderIDs.insert(f.id);

    // The name is chosen against the target's presets as they are before the copy.
    const QString copyName = uniquePresetName(name ? *name : preset.name, target);

    auto mapAction = [&](const QUuid &sourceID) -> std::optional<QUuid> {
        // Each source action is settled once, so one placed in three slots gives one target action
        // and adds one to the counts.
        if (const auto it = actionTable.constFind(sourceID); it != actionTable.constEnd())
            return it.value();
        const auto found = source.actionForSlot(sourceID);
        // An id that names no action becomes an empty slot and is not counted.
        if (!found)
            return std::nullopt;
        const ActionItem &action = *found;
        if (action.type == ActionType::stickyNote) {
            const QUuid global = resolve(action);
            // A note that the resolver has just taken into the global list must also be
            // in the target's actions: saving the target replaces the global list with
            // the notes the target carries, and would otherwise drop the new note again.
            if (global == action.id && !target.actionForSlot(global)) {
                target.actions.append(action);
                ActionItem::sortByTypeOrder(target.actions);
            }
            actionTable.insert(sourceID, global);
            result.reused += 1;
            return global;
        }
        // The search includes actions copied earlier in this run. Two source texts with equal
        // content and different ids thus become one: the first counts as added, the second as
        // reused.
        if (const auto equivalent = equivalentActionID(action, target.actions)) {
            actionTable.insert(sourceID, *equivalent);
            result.reused += 1;
            return *equivalent;
        }
        ActionItem copy = action;
        // No equivalent was found, so an action already known under this id is a different one.
        // The copy takes a fresh id, and the table below leads the slots to it.
        if (target.actionForSlot(copy.id))
            copy.id = JsonFields::newUUID();
        target.actions.removeIf([&](const ActionItem &a) { return a.id == copy.id; });
        target.actions.append(copy);
        ActionItem::sortByTypeOrder(target.actions);
        actionTable.insert(sourceID, copy.id);
        result.added += 1;
        return copy.id;
    };

    // Folders first, so that actions first met in folders are added before the others.
    QList<WheelFolder> folders;
    for (const WheelFolder &f : preset.folders) {
        WheelFolder copy;
        copy.id = JsonFields::newUUID();
        copy.label = f.label;
        copy.icon = f.icon;
        folderTable.insert(f.id, copy.id);
        // Empty and unresolved slots are appended as empty entries rather than skipped, so the
        // remaining actions keep their positions.
        for (const auto &slot : f.slotIDs)
            copy.slotIDs.append(slot ? mapAction(*slot) : std::nullopt);
        folders.append(copy);
    }

    SlotList ring;
    for (const auto &slot : preset.layout.slotIDs) {
        if (!slot) {
            // Folder ids are sorted out before mapAction, which looks ids up as actions, and are
            // exchanged for the ids of the copied folders.
            ring.append(std::nullopt);
        } else if (sourceFolderIDs.contains(*slot)) {
            const auto it = folderTable.constFind(*slot);
            ring.append(it != folderTable.constEnd() ? std::optional<QUuid>(it.value()) : std::nullopt);
        } else {
            ring.append(mapAction(*slot));
        }
    }
    WheelLayout layout;
    layout.sectorCount = preset.layout.sectorCount;
    layout.slotIDs = ring;
    layout.normalized();

    WheelPreset copy;
    copy.id = JsonFields::newUUID();
    copy.name = copyName;
    copy.layout = layout;
    copy.folders = folders;
    target.wheelPresets.append(copy);

    result.name = copyName;
    return result;
}
