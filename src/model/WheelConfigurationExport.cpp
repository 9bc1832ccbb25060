/*
 * Turns one wheel into a self-contained JSON file and reads such files back.
 * makeFromActivePreset() is the one filter: it walks the ring, then the folders the ring uses,
 * then the actions that both name. An import passes through it as well, since normalizedImport()
 * wraps the file in a temporary configuration and exports that. exportRefusal() runs the import on
 * encoded bytes, so both directions share the same bounds.
 */
#include "model/WheelConfigurationExport.h"

#include "model/AppConfiguration.h"
#include "model/JsonFields.h"

#include <QHash>
#include <QSet>

QJsonObject WheelConfigurationExport::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1String("version"), version);
    o.insert(QLatin1String("actions"), ActionItem::listToJson(actions));
    QJsonArray folderArray;
    for (const WheelFolder &f : folders)
        folderArray.append(f.toJson());
    o.insert(QLatin1String("folders"), folderArray);
    o.insert(QLatin1String("layout"), layout.toJson());
    return o;
}

Result<WheelConfigurationExport, JsonDecodeError> WheelConfigurationExport::fromJson(const QJsonValue &value)
{
    return JsonFields::decodeValue<WheelConfigurationExport>(value, &WheelConfigurationExport::fromJsonNode);
}

Result<WheelConfigurationExport, JsonDecodeError> WheelConfigurationExport::fromJsonNode(const JsonNode &value)
{
    KV_TRY(o, JsonFields::object(value));
    WheelConfigurationExport file;
    KV_TRY(version, JsonFields::requiredInteger(o, QLatin1String("version")));
    file.version = version;
    // An absent key is told apart from a value of the wrong shape: the first gives missingKey, the
    // second the list's own error placed inside "actions". Folders and layout report their errors
    // in the same way.
    const JsonNode actionArray = o.value(QLatin1String("actions"));
    if (actionArray.isUndefined())
        return JsonDecodeError::missingKey(QStringLiteral("actions"));
    auto actions = ActionItem::listFromJsonNode(actionArray);
    if (!actions.ok())
        return actions.error().inside(QStringLiteral("actions"));
    file.actions = std::move(actions).value();
    KV_TRY(folderArray, JsonFields::requiredArray(o, QLatin1String("folders")));
    auto folders = JsonFields::list<WheelFolder>(folderArray, &WheelFolder::fromJsonNode);
    if (!folders.ok())
        return folders.error().inside(QStringLiteral("folders"));
    file.folders = std::move(folders).value();
    const JsonNode layoutValue = o.value(QLatin1String("layout"));
    if (layoutValue.isUndefined())
        return JsonDecodeError::missingKey(QStringLiteral("layout"));
    auto layout = WheelLayout::fromJsonNode(layoutValue);
    if (!layout.ok())
        return layout.error().inside(QStringLiteral("layout"));
    file.layout = std::move(layout).value();
    return file;
}

const QList<ActionType> &WheelConfigurationExport::exportableKinds()
{
    static const QList<ActionType> kinds{ActionType::shortcut, ActionType::text, ActionType::monitor};
    return kinds;
}

bool WheelConfigurationExport::isExportable(ActionType type)
{
    return exportableKinds().contains(type);
}

WheelConfigurationExport WheelConfigurationExport::makeFromActivePreset(const AppConfiguration &configuration)
{
    // Works on a copy because the caller's configuration is const. The call to itself relies on
    // normalizePresets() leaving at least one preset; otherwise it would not end.
    if (configuration.wheelPresets.isEmpty()) {
        AppConfiguration repaired = configuration;
        repaired.normalizePresets();
        return makeFromActivePreset(repaired);
    }
    const WheelPreset preset = configuration.activeWheelPreset();

    // Lookups take the first match in list order, as every slot lookup does; the
    // indices keep a large imported configuration from costing a scan per slot.
    QHash<QUuid, qsizetype> actionIndex;
    // Runs backwards because insert() replaces an earlier entry: for an id at 2 and 5, 5 goes in
    // first and 2 then takes its place.
    for (qsizetype i = configuration.actions.size() - 1; i >= 0; --i)
        actionIndex.insert(configuration.actions.at(i).id, i); // the first occurrence wins
    QHash<QUuid, qsizetype> folderIndex;
    for (qsizetype i = preset.folders.size() - 1; i >= 0; --i)
        folderIndex.insert(preset.folders.at(i).id, i);

    // Gives null both for an unknown id and for a kind that may not travel, so callers treat the
    // two alike. The pointer leads into the configuration's own list and must not outlive it.
    auto exportableAction = [&](const QUuid &id) -> const ActionItem * {
        const auto it = actionIndex.constFind(id);
        if (it == actionIndex.constEnd())
            return nullptr;
        const ActionItem &a = configuration.actions.at(it.value());
        return isExportable(a.type) ? &a : nullptr;
    };

    QSet<QUuid> usedActions;
    QSet<QUuid> usedFolders;

    // Main ring: only its eight slots travel.
    SlotList ring;
    // Folders are looked up before actions, so an id that names both counts as the folder. A slot
    // that cannot travel becomes an empty one instead of being removed, which keeps the others at
    // their places on the ring.
    for (const auto &slot : WheelLayout::normalizedSlots(preset.layout.slotIDs)) {
        if (!slot) {
            ring.append(std::nullopt);
        } else if (folderIndex.contains(*slot)) {
            ring.append(slot);
            usedFolders.insert(*slot);
        } else if (exportableAction(*slot)) {
            ring.append(slot);
            usedActions.insert(*slot);
        } else {
            ring.append(std::nullopt);
        }
    }

    WheelConfigurationExport file;
    QSet<QUuid> keptFolders;
    // Needs the finished ring pass, as usedFolders decides what is kept. The folders stay in the
    // preset's order, not in the order of the ring.
    for (const WheelFolder &folder : preset.folders) {
        // A second folder with the same id could never be opened: the first one is found.
        if (!usedFolders.contains(folder.id) || keptFolders.contains(folder.id))
            continue;
        keptFolders.insert(folder.id);
        WheelFolder kept;
        kept.id = folder.id;
        kept.label = folder.label;
        kept.icon = folder.icon;
        kept.slotIDs.reserve(folder.slotIDs.size());
        // Slots are looked up among actions only, so a folder named inside a folder leaves an
        // empty slot. The actions found join the same set as the ring's.
        for (const auto &slot : folder.slotIDs) {
            if (slot && exportableAction(*slot)) {
                kept.slotIDs.append(slot);
                usedActions.insert(*slot);
            } else {
                kept.slotIDs.append(std::nullopt);
            }
        }
        file.folders.append(kept);
    }

    QSet<QUuid> keptActions;
    // Comes last because the ring and the folders both add to usedActions. An action placed in
    // several slots is written once, at its place in the library's order.
    for (const ActionItem &a : configuration.actions) {
        // Only the first action of an id is what the slots name.
        if (!usedActions.contains(a.id) || keptActions.contains(a.id) || !isExportable(a.type))
            continue;
        keptActions.insert(a.id);
        file.actions.append(a);
    }
    file.layout = WheelLayout::fromSlots(ring);
    // The result carries version 1 whatever number an imported file gave, since imports end here
    // too.
    file.version = 1;
    return file;
}

QByteArray WheelConfigurationExport::encodeJSON(const WheelConfigurationExport &file)
{
    return JsonFields::encode(file.toJson());
}

namespace {

bool withinTextBound(const QString &text)
{
    return TextBounds::fitsCharacters(text, WheelConfigurationExport::maximumImportTextLength);
}

// A text that is absent has nothing to measure and passes.
bool withinTextBound(const std::optional<QString> &text)
{
    return !text || withinTextBound(*text);
}

// Whether every text that the import would bring stays within the bound.
bool textsWithinBound(const WheelConfigurationExport &file)
{
    // Covers every text field listed here, also those that the exportable kinds may leave unset.
    // The first text over the bound settles the answer.
    for (const ActionItem &a : file.actions) {
        if (!withinTextBound(a.label) || !withinTextBound(a.shortcut) || !withinTextBound(a.content)
            || !withinTextBound(a.workflowName) || !withinTextBound(a.bundleIdentifier)
            || !withinTextBound(a.securityScopedPath) || !withinTextBound(a.icon))
            return false;
    }
    for (const WheelFolder &f : file.folders) {
        if (!withinTextBound(f.label) || !withinTextBound(f.icon))
            return false;
    }
    return true;
}

} // namespace

Result<WheelConfigurationExport, WheelConfigurationIOError>
WheelConfigurationExport::decodeImport(const QByteArray &bytes)
{
    // Checked before parsing, so an oversized file costs no more than looking at its length.
    // Exactly 4,194,304 bytes still pass.
    if (bytes.size() > maximumImportFileBytes)
        return WheelConfigurationIOError::fileTooLarge();
    // Parsed once, by the reader of the stored records; both formats are read from that.
    const auto tree = JsonTree::parse(bytes);
    if (!tree.ok())
        return WheelConfigurationIOError::invalidFormat();
    const JsonNode root = tree.value()->root();
    std::optional<WheelConfigurationExport> imported;
    // The preset format is tried first and needs all four of its keys. Only when that reading
    // fails is the tree read as a whole configuration, whose active preset is then taken. If both
    // fail, imported stays empty and the file is refused as invalid.
    if (auto file = fromJsonNode(root); file.ok())
        imported = normalizedImport(file.value());
    else if (auto configuration = AppConfiguration::fromJsonNode(root); configuration.ok())
        imported = normalizedImport(makeFromActivePreset(configuration.value()));
    if (!imported)
        return WheelConfigurationIOError::invalidFormat();
    // Only what the import brings counts: texts of actions and folders it drops do not.
    if (!textsWithinBound(*imported))
        return WheelConfigurationIOError::textTooLong();
    return std::move(*imported);
}

std::optional<WheelConfigurationIOError> WheelConfigurationExport::exportRefusal(const QByteArray &encoded)
{
    // The import's own reading, so the two can never disagree.
    const auto read = decodeImport(encoded);
    if (read.ok())
        return std::nullopt;
    return read.error();
}

// Kinds that may not travel are removed before the filter runs, and this matters for duplicate
// ids: if a script and a text share one, the text becomes the first match and its slot survives.
// Left in place, the script would be found first and the slot emptied.
WheelConfigurationExport WheelConfigurationExport::normalizedImport(const WheelConfigurationExport &file)
{
    AppConfiguration temporary;
    for (const ActionItem &a : file.actions) {
        if (isExportable(a.type))
            temporary.actions.append(a);
    }
    WheelPreset preset;
    // The file holds no id or name for its preset, so both are made up here. The same id must go
    // into activeWheelPresetID below, so that the active preset is the one just added.
    preset.id = JsonFields::newUUID();
    preset.name = QStringLiteral("导入");
    preset.layout = file.layout;
    preset.folders = file.folders;
    temporary.wheelPresets.append(preset);
    temporary.activeWheelPresetID = preset.id;
    temporary.wheelEnabled = true;
    return makeFromActivePreset(temporary);
}

QString WheelConfigurationExport::defaultFileName(const QString &profileTitle,
                                                  const std::optional<QString> &presetName)
{
    // Each unsafe character or inner space is replaced one for one, so " My/App 2 " gives
    // "My-App-2". A part that is blank after trimming becomes "config".
    auto clean = [](const QString &part) {
        QString s = part.trimmed();
        if (s.isEmpty())
            s = QStringLiteral("config");
        static const QString unsafe = QStringLiteral("/:\\?%*|\"<>");
        for (QChar &c : s) {
            if (unsafe.contains(c) || c == QLatin1Char(' '))
                c = QLatin1Char('-');
        }
        return s;
    };
    QString name = QStringLiteral("kestavon-wheel-") + clean(profileTitle);
    // A blank preset name is left out with its dash instead of becoming "config". Title "Work"
    // with preset "A:B" gives "kestavon-wheel-Work-A-B.json".
    if (presetName && !presetName->trimmed().isEmpty())
        name += QLatin1Char('-') + clean(*presetName);
    return name + QStringLiteral(".json");
}
