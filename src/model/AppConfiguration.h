#pragma once
// Everything one profile holds: its action library, its wheel presets with the active
// one, and whether the wheel is enabled. Plain value; equality compares every field.
#include "model/ActionItem.h"
#include "model/JsonDecodeError.h"
#include "model/JsonTree.h"
#include "model/MonitorMetric.h"
#include "model/Result.h"
#include "model/WheelFolder.h"
#include "model/WheelLayout.h"
#include "model/WheelPreset.h"
#include "model/WheelSlotContent.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QUuid>

#include <functional>
#include <optional>

class WheelConfigurationExport;

class AppConfiguration
{
public:
    QList<ActionItem> actions;
    QList<WheelPreset> wheelPresets;
    QUuid activeWheelPresetID;
    bool wheelEnabled = true;

    bool operator==(const AppConfiguration &) const = default;

    // ---- Stored form -------------------------------------------------------------
    // Writes "actions", "wheelPresets", "activeWheelPresetID" and "wheelEnabled".
    QJsonObject toJson() const;
    QByteArray encoded() const; // pretty-printed, sorted keys
    // Reads the current form and the older single-wheel form ("layout", "folders").
    static Result<AppConfiguration, JsonDecodeError> fromJson(const QJsonValue &value);
    static Result<AppConfiguration, JsonDecodeError> fromJsonNode(const JsonNode &value);
    static Result<AppConfiguration, JsonDecodeError> decode(const QByteArray &bytes);

    // ---- Repairs and read-only questions -----------------------------------------
    // At least one preset, a valid active preset id, every layout and folder of 8 slotIDs.
    void normalizePresets();
    // The active preset (a copy): the first with activeWheelPresetID, else the first.
    // Needs at least one preset.
    WheelPreset activeWheelPreset() const;
    // Index of the active preset in wheelPresets, or -1 when no preset has the id.
    qsizetype activeWheelPresetIndex() const;
    WheelSlotContent slotContent(const std::optional<QUuid> &slotID) const;
    std::optional<ActionItem> actionForSlot(const std::optional<QUuid> &slotID) const;
    bool activePresetContainsMonitor() const;

    // ---- Whole-configuration operations that the configuration store relies on ---
    // Write into the preset whose id equals activeWheelPresetID (no fallback to the
    // first preset: nothing is written when none has the id).
    void setActiveLayout(qint64 sectorCount, const SlotList &slotIDs);
    void setActiveFolders(const QList<WheelFolder> &folders);
    // Pads or cuts every folder of the active preset to 8 slotIDs.
    void normalizeActiveFolders();
    // The configuration with its sticky-note actions replaced by the given list and the
    // actions sorted by type order.
    static AppConfiguration withGlobalStickyNotes(const QList<ActionItem> &notes,
                                                  const AppConfiguration &configuration);
    void removeStickyNoteActions();
    // Empties every ring and folder slot of every preset that holds the id.
    void clearSlotReferences(const QUuid &id);
    // Rewrites the slot ids of every preset through the table.
    void remapSlotIDs(const QHash<QUuid, QUuid> &table);

    // ---- Slot and folder editing (AppConfigurationEditing.cpp) ---------------------
    // Mutating operations on the active preset that never fail and never report: an
    // index, folder or action that does not fit leaves the configuration unchanged.
    // Ring and folder slot indices are signed, as a drag payload carries them.
    bool isFolderSlot(qint64 ringIndex) const;
    void assignAction(const QUuid &actionID, qint64 ringIndex);
    void assignActionToFolderSlot(const QUuid &actionID, const QUuid &folderID, qint64 slotIndex);
    void assignMacShortcut(const QString &shortcutName, qint64 ringIndex);
    void placeMacShortcutInFolder(const QString &shortcutName, const QUuid &folderID,
                                  qint64 slotIndex);
    void assignMonitor(MonitorMetric metric, qint64 ringIndex);
    void assignMonitorToFolderSlot(MonitorMetric metric, const QUuid &folderID, qint64 slotIndex);
    void clearSlot(qint64 ringIndex);
    void clearFolderSlot(const QUuid &folderID, qint64 slotIndex);
    void swapSlots(qint64 first, qint64 second);
    void swapFolderSlots(const QUuid &folderID, qint64 first, qint64 second);
    void swapSlotWithFolderSlot(qint64 ringIndex, const QUuid &folderID, qint64 slotIndex);
    WheelFolder createFolder(const QString &label, const QString &icon, qint64 ringIndex);
    void placeFolderInSlot(const QUuid &folderID, qint64 ringIndex);
    void updateFolder(const WheelFolder &folder);
    void removeFolder(const QUuid &folderID);
    // Remove an Apple Shortcut (monitor) action that the emptied slot held once no slot
    // of any preset of this configuration holds it any more.
    void pruneUnusedMacShortcut(const std::optional<QUuid> &formerSlotID);
    void pruneUnusedMonitor(const std::optional<QUuid> &formerSlotID);
    // Whether a ring or folder slot of any preset of this configuration holds the id.
    bool isActionReferenced(const QUuid &actionID) const;
    void removeAction(const QUuid &actionID);

    // ---- Preset operations (AppConfigurationPresets.cpp) ---------------------------
    struct PresetCopyResult
    {
        QString name;
        int added = 0;
        int reused = 0;
    };
    // The global id under which a copied sticky note is referenced.
    using StickyNoteResolver = std::function<QUuid(const ActionItem &)>;

    std::optional<QUuid> presetIDAtOffset(qint64 offset) const;
    QUuid addPreset(bool copyActivePreset, const std::optional<QString> &name = std::nullopt);
    QString nextPresetName() const;
    void renamePreset(const QUuid &presetID, const QString &name);
    bool deletePreset(const QUuid &presetID);
    // Appends a copy of the preset, with its folders and the actions it uses, to the
    // target. Sticky notes go through the resolver (the shared store's global notes when
    // none is given).
    static PresetCopyResult copyPreset(const WheelPreset &preset, const std::optional<QString> &name,
                                       const AppConfiguration &source, AppConfiguration &target,
                                       const StickyNoteResolver &resolveStickyNote = {});
    static QString uniquePresetName(const QString &baseName, const AppConfiguration &target);
    static std::optional<QUuid> equivalentActionID(const ActionItem &action,
                                                   const QList<ActionItem> &targetActions);

    // ---- Shareable preset import (AppConfigurationImport.cpp) ----------------------
    struct ImportCounts
    {
        int added = 0;
        int reused = 0;
    };
    // Adds the imported wheel as a new active preset; its actions are added to the
    // library or matched to actions already there.
    ImportCounts mergeImportedPreset(const WheelConfigurationExport &imported);
};

Q_DECLARE_METATYPE(AppConfiguration)
