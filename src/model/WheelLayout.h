#pragma once
// The main ring of a preset: a sector count and a list of slotIDs, each holding the id of
// a folder of the same preset, of an action, or nothing.
#include "model/JsonDecodeError.h"
#include "model/JsonTree.h"
#include "model/Result.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QUuid>

#include <optional>

class ActionItem;

using SlotList = QList<std::optional<QUuid>>;

class WheelLayout
{
public:
    static constexpr int kSlotCount = 8;

    qint64 sectorCount = kSlotCount;
    SlotList slotIDs;

    bool operator==(const WheelLayout &) const = default;

    QJsonObject toJson() const;
    static Result<WheelLayout, JsonDecodeError> fromJson(const QJsonValue &value);
    static Result<WheelLayout, JsonDecodeError> fromJsonNode(const JsonNode &value);

    // Repair in place: 8 sectors, exactly 8 slotIDs (padded with empty ones or cut).
    void normalized();
    // A slot list padded with empty slotIDs or cut to exactly 8 entries.
    static SlotList normalizedSlots(const SlotList &slotIDs);
    static WheelLayout defaultLayout(const QList<ActionItem> &actions);
    static WheelLayout fromSlots(const std::optional<SlotList> &slotIDs);
    static WheelLayout empty();
};
