#pragma once
// Everything one profile holds: its action library, its wheel presets with the active
// one, and whether the wheel is enabled. Plain value; equality compares every field.
#include "model/ActionItem.h"
#include "model/JsonDecodeError.h"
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

#include <optional>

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

    // ---- Slot, folder and preset editing -----------------------------------------
    // (declared in this block by the editing operations; implemented in their own file)
};

Q_DECLARE_METATYPE(AppConfiguration)
