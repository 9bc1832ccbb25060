/*
 * Converts a profile's configuration to and from JSON, repairs it, and answers what its wheel
 * slots hold. Decoding accepts two stored forms, and either one yields at least one preset and an
 * active id that matches one. Slots carry bare ids, which are resolved by search among a preset's
 * folders and the shared action library, so changes to ids have to reach the slots of every
 * preset. Questions about the active preset fall back to the first one when its id matches none,
 * while the setters then write nothing.
 */
#include "model/AppConfiguration.h"

#include "model/JsonFields.h"

#include <QJsonArray>

#include <algorithm>

namespace {
const QLatin1String kActions("actions"), kPresets("wheelPresets"),
    kActiveID("activeWheelPresetID"), kEnabled("wheelEnabled"), kFolders("folders"),
    kLayout("layout");

void repairPreset(WheelPreset &p)
{
    p.layout.normalized();
    for (WheelFolder &f : p.folders) {
        // A list that already has the right length is left alone, empty slots included.
        if (f.slotIDs.size() != WheelLayout::kSlotCount)
            f.slotIDs = WheelLayout::normalizedSlots(f.slotIDs);
    }
}
} // namespace

// Writes only the current form, so a configuration read from the older form is stored in the new
// one at its next save.
QJsonObject AppConfiguration::toJson() const
{
    QJsonObject o;
    o.insert(kActions, ActionItem::listToJson(actions));
    QJsonArray presets;
    for (const WheelPreset &p : wheelPresets)
        presets.append(p.toJson());
    o.insert(kPresets, presets);
    o.insert(kActiveID, JsonFields::uuidText(activeWheelPresetID));
    o.insert(kEnabled, wheelEnabled);
    return o;
}

QByteArray AppConfiguration::encoded() const
{
    return JsonFields::encode(toJson());
}

Result<AppConfiguration, JsonDecodeError> AppConfiguration::fromJson(const QJsonValue &value)
{
    return JsonFields::decodeValue<AppConfiguration>(value, &AppConfiguration::fromJsonNode);
}

Result<AppConfiguration, JsonDecodeError> AppConfiguration::fromJsonNode(const JsonNode &value)
{
    KV_TRY(o, JsonFields::object(value));
    AppConfiguration c;

    KV_TRY(actionArray, JsonFields::requiredArray(o, kActions));
    auto actions = JsonFields::list<ActionItem>(actionArray, &ActionItem::fromJsonNode);
    if (!actions)
        return actions.error().inside(QString(kActions));
    c.actions = std::move(actions).value();

    KV_TRY(enabled, JsonFields::optionalBool(o, kEnabled));
    // A configuration stored without this key counts as enabled.
    c.wheelEnabled = enabled.value_or(true);

    KV_TRY(presetArray, JsonFields::optionalArray(o, kPresets));
    // An empty list is treated like an absent one: with "wheelPresets": [] decoding goes on to the
    // older form and fails unless "layout" is there.
    if (presetArray && presetArray->size() > 0) {
        auto presets = JsonFields::list<WheelPreset>(*presetArray, &WheelPreset::fromJsonNode);
        if (!presets)
            return presets.error().inside(QString(kPresets));
        c.wheelPresets = std::move(presets).value();
        // The key must be present once there are presets, but an id that matches none of them is
        // not an error: the first preset becomes active instead.
        KV_TRY(activeID, JsonFields::requiredUUID(o, kActiveID));
        c.activeWheelPresetID = activeID;
        if (c.activeWheelPresetIndex() < 0)
            c.activeWheelPresetID = c.wheelPresets.first().id;
        return c;
    }

    // The older single-wheel form.
    KV_TRY(folderArray, JsonFields::optionalArray(o, kFolders));
    QList<WheelFolder> folders;
    if (folderArray) {
        auto decoded = JsonFields::list<WheelFolder>(*folderArray, &WheelFolder::fromJsonNode);
        if (!decoded)
            return decoded.error().inside(QString(kFolders));
        folders = std::move(decoded).value();
    }
    // Of the two older keys only the layout is mandatory; without "folders" the preset simply has
    // none.
    const JsonNode layoutValue = o.value(kLayout);
    if (layoutValue.isUndefined() || layoutValue.isNull())
        return JsonDecodeError::missingKey(QString(kLayout));
    auto layout = WheelLayout::fromJsonNode(layoutValue);
    if (!layout)
        return layout.error().inside(QString(kLayout));
    WheelPreset preset;
    // The older form carries no preset id, so one is made here and also set as the active id,
    // which keeps the two in step.
    preset.id = JsonFields::newUUID();
    preset.name = QStringLiteral("默认");
    preset.layout = layout.value();
    preset.folders = folders;
    c.wheelPresets = {preset};
    c.activeWheelPresetID = preset.id;
    return c;
}

Result<AppConfiguration, JsonDecodeError> AppConfiguration::decode(const QByteArray &bytes)
{
    return JsonFields::decodeDocument<AppConfiguration>(bytes, &AppConfiguration::fromJsonNode);
}

void AppConfiguration::normalizePresets()
{
    // Has to run before the id check, because first() needs a non-empty list.
    if (wheelPresets.isEmpty()) {
        WheelPreset p;
        p.id = JsonFields::newUUID();
        p.name = QStringLiteral("默认");
        p.layout = WheelLayout::empty();
        wheelPresets.append(p);
        activeWheelPresetID = p.id;
    }
    if (activeWheelPresetIndex() < 0)
        activeWheelPresetID = wheelPresets.first().id;
    // Covers every preset, not just the active one.
    for (WheelPreset &p : wheelPresets)
        repairPreset(p);
}

// If two presets share the id, the lower index wins.
qsizetype AppConfiguration::activeWheelPresetIndex() const
{
    for (qsizetype i = 0; i < wheelPresets.size(); ++i) {
        if (wheelPresets.at(i).id == activeWheelPresetID)
            return i;
    }
    return -1;
}

WheelPreset AppConfiguration::activeWheelPreset() const
{
    const qsizetype i = activeWheelPresetIndex();
    return wheelPresets.at(i < 0 ? 0 : i);
}

// Folders are searched before actions, so a folder wins if both have the id. Only the active
// preset's folders count: the id of a folder in another preset gives empty content, whereas an
// action is found whichever preset refers to it.
WheelSlotContent AppConfiguration::slotContent(const std::optional<QUuid> &slotID) const
{
    if (!slotID)
        return WheelSlotContent::empty();
    if (!wheelPresets.isEmpty()) {
        const qsizetype i = activeWheelPresetIndex();
        const WheelPreset &preset = wheelPresets.at(i < 0 ? 0 : i);
        for (const WheelFolder &f : preset.folders) {
            if (f.id == *slotID)
                return WheelSlotContent::folder(f);
        }
    }
    for (const ActionItem &a : actions) {
        if (a.id == *slotID)
            return WheelSlotContent::action(a);
    }
    return WheelSlotContent::empty();
}

// Looks at the action library alone, so a slot holding a folder's id gives no action.
std::optional<ActionItem> AppConfiguration::actionForSlot(const std::optional<QUuid> &slotID) const
{
    if (!slotID)
        return std::nullopt;
    for (const ActionItem &a : actions) {
        if (a.id == *slotID)
            return a;
    }
    return std::nullopt;
}

bool AppConfiguration::activePresetContainsMonitor() const
{
    if (wheelPresets.isEmpty())
        return false;
    const qsizetype i = activeWheelPresetIndex();
    const WheelPreset &preset = wheelPresets.at(i < 0 ? 0 : i);
    auto isMonitor = [this](const std::optional<QUuid> &slot) {
        const auto a = actionForSlot(slot);
        return a && a->type == ActionType::monitor;
    };
    for (const auto &slot : preset.layout.slotIDs) {
        if (isMonitor(slot))
            return true;
    }
    // A ring slot that holds a folder never matches above, so folder contents are checked
    // separately. Every folder of the preset is searched, even one that no ring slot refers to.
    for (const WheelFolder &f : preset.folders) {
        for (const auto &slot : f.slotIDs) {
            if (isMonitor(slot))
                return true;
        }
    }
    return false;
}

// Stores both values as given, without padding or range checks, so the caller passes a list that
// already fits.
void AppConfiguration::setActiveLayout(qint64 sectorCount, const SlotList &slotIDs)
{
    const qsizetype i = activeWheelPresetIndex();
    if (i < 0)
        return;
    wheelPresets[i].layout.sectorCount = sectorCount;
    wheelPresets[i].layout.slotIDs = slotIDs;
}

void AppConfiguration::setActiveFolders(const QList<WheelFolder> &folders)
{
    const qsizetype i = activeWheelPresetIndex();
    if (i < 0)
        return;
    wheelPresets[i].folders = folders;
}

void AppConfiguration::normalizeActiveFolders()
{
    if (wheelPresets.isEmpty())
        return;
    // Works on a copy that setActiveFolders writes back. The write needs a preset with the active
    // id, so run normalizePresets first if that id may be stale.
    QList<WheelFolder> folders = activeWheelPreset().folders;
    for (WheelFolder &f : folders) {
        if (f.slotIDs.size() != WheelLayout::kSlotCount)
            f.slotIDs = WheelLayout::normalizedSlots(f.slotIDs);
    }
    setActiveFolders(folders);
}

AppConfiguration AppConfiguration::withGlobalStickyNotes(const QList<ActionItem> &notes,
                                                         const AppConfiguration &configuration)
{
    AppConfiguration c = configuration;
    // Old notes go before the new ones are added; in the reverse order the new ones would be
    // removed too. The stable sort then moves the notes behind shortcuts and texts and keeps the
    // order within each kind.
    c.removeStickyNoteActions();
    c.actions.append(notes);
    ActionItem::sortByTypeOrder(c.actions);
    return c;
}

void AppConfiguration::removeStickyNoteActions()
{
    const bool any = std::any_of(actions.cbegin(), actions.cend(), [](const ActionItem &a) {
        return a.type == ActionType::stickyNote;
    });
    if (any)
        actions.removeIf([](const ActionItem &a) { return a.type == ActionType::stickyNote; });
}

// Empties references only: the action or folder itself stays in its list. Slots keep their
// positions, so the lists do not shrink.
void AppConfiguration::clearSlotReferences(const QUuid &id)
{
    for (WheelPreset &p : wheelPresets) {
        for (auto &slot : p.layout.slotIDs) {
            if (slot == id)
                slot.reset();
        }
        for (WheelFolder &f : p.folders) {
            for (auto &slot : f.slotIDs) {
                if (slot == id)
                    slot.reset();
            }
        }
    }
}

// Changes slots only, so the caller gives the actions and folders their new ids itself. Each slot
// is looked up once, without following chains: with A to B and B to C in the table, a slot holding
// A ends as B. A table can therefore also swap two ids.
void AppConfiguration::remapSlotIDs(const QHash<QUuid, QUuid> &table)
{
    if (table.isEmpty())
        return;
    auto remap = [&table](std::optional<QUuid> &slot) {
        if (!slot)
            return;
        const auto it = table.constFind(*slot);
        // Ids that the table does not list stay as they are.
        if (it != table.constEnd())
            slot = it.value();
    };
    for (WheelPreset &p : wheelPresets) {
        for (auto &slot : p.layout.slotIDs)
            remap(slot);
        for (WheelFolder &f : p.folders) {
            for (auto &slot : f.slotIDs)
                remap(slot);
        }
    }
}
