/*
 * Writes a preset with its ring and folders as one nested JSON object and reads it back. The
 * nested parts go through the toJson and fromJsonNode of WheelLayout and WheelFolder, so a change
 * to their fields changes the preset's format too.
 */
#include "model/WheelPreset.h"

#include "model/JsonFields.h"

#include <QJsonArray>

QJsonObject WheelPreset::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1String("id"), JsonFields::uuidText(id));
    o.insert(QLatin1String("name"), name);
    o.insert(QLatin1String("layout"), layout.toJson());
    // The array keeps the order of the folder list.
    QJsonArray f;
    for (const WheelFolder &folder : folders)
        f.append(folder.toJson());
    o.insert(QLatin1String("folders"), f);
    return o;
}

Result<WheelPreset, JsonDecodeError> WheelPreset::fromJson(const QJsonValue &value)
{
    return JsonFields::decodeValue<WheelPreset>(value, &WheelPreset::fromJsonNode);
}

Result<WheelPreset, JsonDecodeError> WheelPreset::fromJsonNode(const JsonNode &value)
{
    KV_TRY(o, JsonFields::object(value));
    WheelPreset p;
    KV_TRY(id, JsonFields::requiredUUID(o, QLatin1String("id")));
    p.id = id;
    KV_TRY(name, JsonFields::requiredString(o, QLatin1String("name")));
    p.name = name;
    const JsonNode layoutValue = o.value(QLatin1String("layout"));
    // An absent layout and a null one are both reported as a missing key, before WheelLayout gets
    // to see the value.
    if (layoutValue.isUndefined() || layoutValue.isNull())
        return JsonDecodeError::missingKey(QStringLiteral("layout"));
    auto layout = WheelLayout::fromJsonNode(layoutValue);
    if (!layout)
        return layout.error().inside(QStringLiteral("layout"));
    p.layout = layout.value();
    KV_TRY(folderArray, JsonFields::requiredArray(o, QLatin1String("folders")));
    // One folder that cannot be read fails the whole preset; it is not skipped.
    auto folders = JsonFields::list<WheelFolder>(folderArray, &WheelFolder::fromJsonNode);
    if (!folders)
        return folders.error().inside(QStringLiteral("folders"));
    p.folders = folders.value();
    return p;
}
