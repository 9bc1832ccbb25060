// Taking a shareable preset file into a configuration: the imported wheel becomes a new
// active preset, and its actions join the library or are matched to actions already in
// it. Nothing that the configuration held before is changed or removed.
#include "model/AppConfiguration.h"
#include "model/JsonFields.h"
#include "model/MonitorMetric.h"
#include "model/WheelConfigurationExport.h"

#include <QHash>
#include <QSet>

std::optional<QUuid> AppConfiguration::reusableActionIDForImport(const ActionItem &imported,
                                                                 const QList<ActionItem> &actions)
{
    if (!WheelConfigurationExport::isExportable(imported.type))
        return std::nullopt;
    for (const ActionItem &a : actions) {
        if (a.id == imported.id && a.type == imported.type)
            return a.id;
    }
    if (imported.type == ActionType::shortcut) {
        const QString keys = imported.shortcut.value_or(QString()).trimmed();
        if (keys.isEmpty())
            return std::nullopt;
        for (const ActionItem &a : actions) {
            if (a.type == ActionType::shortcut && a.shortcut
                && QString::compare(*a.shortcut, keys, Qt::CaseInsensitive) == 0)
                return a.id;
        }
        return std::nullopt;
    }
    if (imported.type == ActionType::text) {
        if (!imported.content)
            return std::nullopt;
        for (const ActionItem &a : actions) {
            if (a.type == ActionType::text && a.content && *a.content == *imported.content)
                return a.id;
        }
    }
    return std::nullopt;
}

AppConfiguration::ImportCounts AppConfiguration::mergeImportedPreset(const WheelConfigurationExport &imported)
{
    const WheelConfigurationExport file = WheelConfigurationExport::normalizedImport(imported);
    ImportCounts counts;
    QHash<QUuid, QUuid> idMap;

    auto hasAction = [this](const QUuid &id) {
        for (const ActionItem &a : actions) {
            if (a.id == id)
                return true;
        }
        return false;
    };

    for (const ActionItem &action : file.actions) {
        if (!WheelConfigurationExport::isExportable(action.type))
            continue;
        if (action.type == ActionType::monitor) {
            // A monitor always becomes the metric's built-in action; the file's own label
            // and icon are not kept.
            const MonitorMetric metric = MonitorMetric::fromContent(action.content);
            const QUuid builtInID = metric.builtInActionID();
            if (hasAction(builtInID)) {
                counts.reused += 1;
            } else {
                actions.append(metric.builtInAction());
                ActionItem::sortByTypeOrder(actions);
                counts.added += 1;
            }
            idMap.insert(action.id, builtInID);
            continue;
        }
        if (const auto existing = reusableActionIDForImport(action, actions)) {
            idMap.insert(action.id, *existing);
            counts.reused += 1;
            continue;
        }
        ActionItem copy = action;
        // An id that the library already uses (for another kind) is never taken over:
        // the copy gets a fresh one and the slots follow it.
        if (hasAction(copy.id))
            copy.id = JsonFields::newUUID();
        actions.append(copy);
        ActionItem::sortByTypeOrder(actions);
        idMap.insert(action.id, copy.id);
        counts.added += 1;
    }

    QSet<QUuid> importedFolderIDs;
    for (const WheelFolder &f : file.folders)
        importedFolderIDs.insert(f.id);

    auto mapActionSlot = [&](const std::optional<QUuid> &slot) -> std::optional<QUuid> {
        if (!slot)
            return std::nullopt;
        const auto it = idMap.constFind(*slot);
        if (it == idMap.constEnd())
            return std::nullopt;
        for (const ActionItem &a : actions) {
            if (a.id == it.value() && WheelConfigurationExport::isExportable(a.type))
                return it.value();
        }
        return std::nullopt;
    };

    QList<WheelFolder> folders;
    for (const WheelFolder &f : file.folders) {
        WheelFolder folder;
        folder.id = f.id;
        folder.label = f.label;
        folder.icon = f.icon;
        for (const auto &slot : f.slotIDs) {
            // A folder slot holds an action or nothing, never a folder.
            if (slot && importedFolderIDs.contains(*slot))
                folder.slotIDs.append(std::nullopt);
            else
                folder.slotIDs.append(mapActionSlot(slot));
        }
        folders.append(folder);
    }

    SlotList ring;
    for (const auto &slot : file.layout.slotIDs) {
        if (slot && importedFolderIDs.contains(*slot))
            ring.append(slot);
        else
            ring.append(mapActionSlot(slot));
    }
    WheelLayout layout;
    layout.slotIDs = ring;
    layout.normalized();

    // The imported wheel arrives as a preset of its own, so the wheel the user had
    // arranged stays as it was; the new preset becomes the active one.
    addPreset(false, uniquePresetName(QStringLiteral("导入"), *this));
    setActiveFolders(folders);
    setActiveLayout(layout.sectorCount, layout.slotIDs);
    normalizeActiveFolders();
    return counts;
}
