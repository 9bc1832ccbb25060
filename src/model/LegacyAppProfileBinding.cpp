#include "model/LegacyAppProfileBinding.h"

#include "model/JsonFields.h"

Result<LegacyAppProfileBinding, JsonDecodeError> LegacyAppProfileBinding::fromJson(const QJsonValue &value)
{
    return JsonFields::decodeValue<LegacyAppProfileBinding>(value, &LegacyAppProfileBinding::fromJsonNode);
}

Result<LegacyAppProfileBinding, JsonDecodeError> LegacyAppProfileBinding::fromJsonNode(const JsonNode &value)
{
    KV_TRY(o, JsonFields::object(value));
    LegacyAppProfileBinding b;
    KV_TRY(id, JsonFields::requiredUUID(o, QLatin1String("id")));
    b.id = id;
    KV_TRY(bundle, JsonFields::requiredString(o, QLatin1String("bundleIdentifier")));
    b.bundleIdentifier = bundle;
    KV_TRY(name, JsonFields::requiredString(o, QLatin1String("displayName")));
    b.displayName = name;
    const JsonNode profile = o.value(QLatin1String("profile"));
    if (profile.isUndefined() || profile.isNull())
        return JsonDecodeError::missingKey(QStringLiteral("profile"));
    auto config = AppConfiguration::fromJsonNode(profile);
    if (!config)
        return config.error().inside(QStringLiteral("profile"));
    b.profile = std::move(config).value();
    return b;
}
