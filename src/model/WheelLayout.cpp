/*
 * Reads and writes the main ring's layout and brings slot lists to the fixed length. Reading keeps
 * what the data says, while normalized() and the factory methods give exactly kSlotCount slots.
 */
#include "model/WheelLayout.h"

#include "model/ActionItem.h"
#include "model/JsonFields.h"

QJsonObject WheelLayout::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1String("sectorCount"), sectorCount);
    o.insert(QLatin1String("slots"), JsonFields::encodeSlots(slotIDs));
    return o;
}

Result<WheelLayout, JsonDecodeError> WheelLayout::fromJson(const QJsonValue &value)
{
    return JsonFields::decodeValue<WheelLayout>(value, &WheelLayout::fromJsonNode);
}

Result<WheelLayout, JsonDecodeError> WheelLayout::fromJsonNode(const JsonNode &value)
{
    KV_TRY(o, JsonFields::object(value));
    WheelLayout l;
    KV_TRY(count, JsonFields::requiredInteger(o, QLatin1String("sectorCount")));
    // Kept as read, even when it is not 8; normalized() is what forces the count.
    l.sectorCount = count;
    KV_TRY(slotIDs, JsonFields::slotList(o, QLatin1String("slots")));
    l.slotIDs = slotIDs;
    return l;
}

SlotList WheelLayout::normalizedSlots(const SlotList &slotIDs)
{
    SlotList out = slotIDs;
    // Ten entries lose the last two here; three entries gain five empty ones in the loop below.
    if (out.size() > kSlotCount)
        out.resize(kSlotCount);
    while (out.size() < kSlotCount)
        out.append(std::nullopt);
    return out;
}

void WheelLayout::normalized()
{
    sectorCount = kSlotCount;
    // A list that already has 8 entries is left alone, but the sector count above is reset in
    // either case.
    if (slotIDs.size() != kSlotCount)
        slotIDs = normalizedSlots(slotIDs);
}

WheelLayout WheelLayout::defaultLayout(const QList<ActionItem> &actions)
{
    WheelLayout l = empty();
    // Both bounds matter: with three actions slots 3 to 7 stay empty, and with ten the last two
    // get no slot.
    for (qsizetype i = 0; i < kSlotCount && i < actions.size(); ++i)
        l.slotIDs[i] = actions.at(i).id;
    return l;
}

WheelLayout WheelLayout::fromSlots(const std::optional<SlotList> &slotIDs)
{
    WheelLayout l;
    l.sectorCount = kSlotCount;
    l.slotIDs = normalizedSlots(slotIDs.value_or(SlotList()));
    return l;
}

WheelLayout WheelLayout::empty()
{
    return fromSlots(std::nullopt);
}
