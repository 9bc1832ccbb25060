/*
 * Reads the older single-file configuration into one global configuration and a list of
 * application profiles. decode() starts from bytes and fromJson() from a Qt value, and both end in
 * fromJsonNode(), so the rules for keys stand in one place.
 */
#include "model/LegacyKestavonDocument.h"

#include "model/JsonFields.h"

Result<LegacyKestavonDocument, JsonDecodeError> LegacyKestavonDocument::fromJson(const QJsonValue &value)
{
    return JsonFields::decodeValue<LegacyKestavonDocument>(value, &LegacyKestavonDocument::fromJsonNode);
}

Result<LegacyKestavonDocument, JsonDecodeError> LegacyKestavonDocument::fromJsonNode(const JsonNode &value)
{
    KV_TRY(o, JsonFields::object(value));
    LegacyKestavonDocument d;
    const JsonNode def = o.value(QLatin1String("defaultProfile"));
    // Null and absent are treated alike: the global configuration is required.
    if (def.isUndefined() || def.isNull())
        return JsonDecodeError::missingKey(QStringLiteral("defaultProfile"));
    auto config = AppConfiguration::fromJsonNode(def);
    if (!config)
        return config.error().inside(QStringLiteral("defaultProfile"));
    // Moving the result first selects the overload of value() that gives up its contents, which
    // avoids copying a whole configuration.
    d.defaultProfile = std::move(config).value();
    KV_TRY(profiles, JsonFields::requiredArray(o, QLatin1String("appProfiles")));
    auto list = JsonFields::list<LegacyAppProfileBinding>(profiles,
                                                          &LegacyAppProfileBinding::fromJsonNode);
    // One failed list fails the whole document, so a caller does not get part of the profiles.
    if (!list)
        return list.error().inside(QStringLiteral("appProfiles"));
    d.appProfiles = std::move(list).value();
    return d;
}

Result<LegacyKestavonDocument, JsonDecodeError> LegacyKestavonDocument::decode(const QByteArray &bytes)
{
    return JsonFields::decodeDocument<LegacyKestavonDocument>(bytes, &LegacyKestavonDocument::fromJsonNode);
}
