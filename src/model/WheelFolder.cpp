/*
 * Writes a folder as a JSON object and reads it back. Both readers end in fromJsonNode, which
 * checks the fields one by one, so a folder inside a preset and one read alone follow the same
 * rules.
 */
#include "model/WheelFolder.h"

#include "model/JsonFields.h"

QJsonObject WheelFolder::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1String("id"), JsonFields::uuidText(id));
    o.insert(QLatin1String("label"), label);
    o.insert(QLatin1String("icon"), icon);
    // The key is "slots" although the member is slotIDs; fromJsonNode reads the same key, so the
    // two must change together.
    o.insert(QLatin1String("slots"), JsonFields::encodeSlots(slotIDs));
    return o;
}

Result<WheelFolder, JsonDecodeError> WheelFolder::fromJson(const QJsonValue &value)
{
    return JsonFields::decodeValue<WheelFolder>(value, &WheelFolder::fromJsonNode);
}

Result<WheelFolder, JsonDecodeError> WheelFolder::fromJsonNode(const JsonNode &value)
{
    KV_TRY(o, JsonFields::object(value));
    WheelFolder f;
    KV_TRY(id, JsonFields::requiredUUID(o, QLatin1String("id")));
    f.id = id;
    KV_TRY(label, JsonFields::requiredString(o, QLatin1String("label")));
    f.label = label;
    KV_TRY(icon, JsonFields::requiredString(o, QLatin1String("icon")));
    f.icon = icon;
    KV_TRY(slotIDs, JsonFields::slotList(o, QLatin1String("slots")));
    f.slotIDs = slotIDs;
    return f;
}
