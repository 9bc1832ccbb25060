// Taking a shareable preset file into a configuration: the imported wheel becomes a new
// active preset, and its actions join the library or are matched to actions already in
// it. Nothing that the configuration held before is changed or removed.
#include "model/AppConfiguration.h"
#include "model/JsonFields.h"
#include "model/MonitorMetric.h"
#include "model/WheelConfigurationExport.h"

#include <QHash>
#include <QSet>

namespace {

// The library's actions as the merge looks them up, kept current as it adds to them, so
// that the merge costs one pass over the file however many actions both hold. Every
// lookup answers what a scan of the list in its order would: the first shortcut of some
// keys, the first text of some content.
class ImportLookup
{
public:
    explicit ImportLookup(const QList<ActionItem> &actions)
    {
        m_kinds.reserve(actions.size());
        for (const ActionItem &a : actions)
            add(a);
    }

    void add(const ActionItem &a)
    {
        m_kinds[a.id] |= bit(a.type);
        if (a.type == ActionType::shortcut && a.shortcut) {
            const QString key = foldKey(*a.shortcut);
            if (!m_shortcuts.contains(key))
                m_shortcuts.insert(key, a.id);
        } else if (a.type == ActionType::text && a.content && !m_texts.contains(*a.content))
            m_texts.insert(*a.content, a.id);
    }

    bool hasAction(const QUuid &id) const { return m_kinds.contains(id); }
    bool hasAction(const QUuid &id, ActionType type) const { return m_kinds.value(id) & bit(type); }
    bool hasExportableAction(const QUuid &id) const
    {
        quint32 exportable = 0;
        for (ActionType type : WheelConfigurationExport::exportableKinds())
            exportable |= bit(type);
        return m_kinds.value(id) & exportable;
    }

    // The library's action that an imported one is matched to, answered from the indices:
    // the same id and kind; else, for a shortcut, the same keys (case aside); for a text,
    // the same content. Only kinds a preset file carries are matched.
    std::optional<QUuid> reusableID(const ActionItem &imported) const
    {
        if (!WheelConfigurationExport::isExportable(imported.type))
            return std::nullopt;
        if (hasAction(imported.id, imported.type))
            return imported.id;
        if (imported.type == ActionType::shortcut) {
            const QString keys = imported.shortcut.value_or(QString()).trimmed();
            if (keys.isEmpty())
                return std::nullopt;
            const auto it = m_shortcuts.constFind(foldKey(keys));
            if (it != m_shortcuts.constEnd())
                return it.value();
            return std::nullopt;
        }
        if (imported.type == ActionType::text && imported.content) {
            const auto it = m_texts.constFind(*imported.content);
            if (it != m_texts.constEnd())
                return it.value();
        }
        return std::nullopt;
    }

private:
    static quint32 bit(ActionType type) { return quint32(1) << int(type); }
    // Each character folded on its own, as QString::compare ignoring case folds them:
    // two texts are equal ignoring case exactly when their keys are equal.
    static QString foldKey(const QString &keys)
    {
        QString key;
        key.reserve(keys.size());
        for (qsizetype i = 0; i < keys.size(); ++i) {
            char32_t c = keys.at(i).unicode();
            if (keys.at(i).isHighSurrogate() && i + 1 < keys.size() && keys.at(i + 1).isLowSurrogate()) {
                c = QChar::surrogateToUcs4(keys.at(i), keys.at(i + 1));
                ++i;
            }
            key.append(QChar::fromUcs4(QChar::toCaseFolded(c)));
        }
        return key;
    }

    QHash<QUuid, quint32> m_kinds; // every kind an id names
    QHash<QString, QUuid> m_shortcuts; // the first shortcut of each folded key text
    QHash<QString, QUuid> m_texts;     // the first text of each content
};

} // namespace

AppConfiguration::ImportCounts AppConfiguration::mergeImportedPreset(const WheelConfigurationExport &imported)
{
    const WheelConfigurationExport file = WheelConfigurationExport::normalizedImport(imported);
    ImportCounts counts;
    QHash<QUuid, QUuid> idMap;
    ImportLookup library(actions);
    // The library is sorted by kind once, after the last addition: the stable sort gives
    // the order that sorting after each addition would.
    bool added = false;
    auto append = [&](const ActionItem &action) {
        actions.append(action);
        library.add(action);
        added = true;
        counts.added += 1;
    };

    for (const ActionItem &action : file.actions) {
        if (!WheelConfigurationExport::isExportable(action.type))
            continue;
        if (action.type == ActionType::monitor) {
            // A monitor always becomes the metric's built-in action; the file's own label
            // and icon are not kept.
            const MonitorMetric metric = MonitorMetric::fromContent(action.content);
            const QUuid builtInID = metric.builtInActionID();
            if (library.hasAction(builtInID))
                counts.reused += 1;
            else
                append(metric.builtInAction());
            idMap.insert(action.id, builtInID);
            continue;
        }
        if (const auto existing = library.reusableID(action)) {
            idMap.insert(action.id, *existing);
            counts.reused += 1;
            continue;
        }
        ActionItem copy = action;
        // An id that the library already uses (for another kind) is never taken over:
        // the copy gets a fresh one and the slots follow it.
        if (library.hasAction(copy.id))
            copy.id = JsonFields::newUUID();
        idMap.insert(action.id, copy.id);
        append(copy);
    }
    if (added)
        ActionItem::sortByTypeOrder(actions);

    QSet<QUuid> importedFolderIDs;
    for (const WheelFolder &f : file.folders)
        importedFolderIDs.insert(f.id);

    auto mapActionSlot = [&](const std::optional<QUuid> &slot) -> std::optional<QUuid> {
        if (!slot)
            return std::nullopt;
        const auto it = idMap.constFind(*slot);
        if (it == idMap.constEnd() || !library.hasExportableAction(it.value()))
            return std::nullopt;
        return it.value();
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
