/*
 * Reads one application profile of the older configuration file. fromJson() hands over to
 * fromJsonNode(), which takes the identity fields first and the configuration last, and stops at
 * the first error.
 */
#include "model/LegacyAppProfileBinding.h"

#include "model/AppProfileBinding.h"
#include "model/JsonFields.h"

Result<LegacyAppProfileBinding, JsonDecodeError> LegacyAppProfileBinding::fromJson(const QJsonValue &value)
{
    return JsonFields::decodeValue<LegacyAppProfileBinding>(value, &LegacyAppProfileBinding::fromJsonNode);
}

Result<LegacyAppProfileBinding, JsonDecodeError> LegacyAppProfileBinding::fromJsonNode(const JsonNode &value)
{
    KV_TRY(o, JsonFields::object(value));
    KV_TRY(identity, AppProfileBinding::identityFromJsonObject(o));
    LegacyAppProfileBinding b;
    b.id = identity.id;
    b.bundleIdentifier = identity.bundleIdentifier;
    b.displayName = identity.displayName;
    const JsonNode profile = o.value(QLatin1String("profile"));
    // An explicit null is reported as a missing key, the same as no key at all.
    if (profile.isUndefined() || profile.isNull())
        return JsonDecodeError::missingKey(QStringLiteral("profile"));
    auto config = AppConfiguration::fromJsonNode(profile);
    // Passes the key along with the inner error, so the place of the failure is not lost.
    if (!config)
        return config.error().inside(QStringLiteral("profile"));
    b.profile = std::move(config).value();
    return b;
}
