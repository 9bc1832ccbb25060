#include "model/LegacyAppProfileBinding.h"

#include "model/JsonFields.h"

Result<LegacyAppProfileBinding, JsonDecodeError>
LegacyAppProfileBinding::fromJson(const QJsonValue &value)
{
    KV_TRY(o, JsonFields::object(value));
    LegacyAppProfileBinding b;
    KV_TRY(id, JsonFields::requiredUUID(o, QLatin1String("id")));
    b.id = id;
    KV_TRY(bundle, JsonFields::requiredString(o, QLatin1String("bundleIdentifier")));
    b.bundleIdentifier = bundle;
    KV_TRY(name, JsonFields::requiredString(o, QLatin1String("displayName")));
    b.displayName = name;
    const QJsonValue profile = o.value(QLatin1String("profile"));
    if (profile.isUndefined() || profile.isNull())
        return JsonDecodeError::missingKey(QStringLiteral("profile"));
    auto config = AppConfiguration::fromJson(profile);
    if (!config)
        return config.error().inside(QStringLiteral("profile"));
    b.profile = std::move(config).value();
    return b;
}
