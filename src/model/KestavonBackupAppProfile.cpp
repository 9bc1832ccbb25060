/*
 * Writes one application profile of a full backup as an object with two members and reads it back,
 * fromJson() and fromJsonNode() sharing a single decoder.
 */
#include "model/KestavonBackupAppProfile.h"

#include "model/JsonFields.h"

QJsonObject KestavonBackupAppProfile::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1String("binding"), binding.toJson());
    o.insert(QLatin1String("profile"), profile.toJson());
    return o;
}

Result<KestavonBackupAppProfile, JsonDecodeError> KestavonBackupAppProfile::fromJson(const QJsonValue &value)
{
    return JsonFields::decodeValue<KestavonBackupAppProfile>(value, &KestavonBackupAppProfile::fromJsonNode);
}

Result<KestavonBackupAppProfile, JsonDecodeError> KestavonBackupAppProfile::fromJsonNode(const JsonNode &value)
{
    KV_TRY(o, JsonFields::object(value));
    // Both keys are checked before either is decoded, so a missing "profile" is reported even when
    // "binding" is malformed too. An explicit null counts as missing.
    for (const char *key : {"binding", "profile"}) {
        const JsonNode v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return JsonDecodeError::missingKey(QString::fromLatin1(key));
    }
    KestavonBackupAppProfile entry;
    auto binding = AppProfileBinding::fromJsonNode(o.value(QLatin1String("binding")));
    // The nested error is passed on with the key around it, so that the message tells which half
    // failed.
    if (!binding.ok())
        return binding.error().inside(QStringLiteral("binding"));
    entry.binding = std::move(binding).value();
    auto profile = AppConfiguration::fromJsonNode(o.value(QLatin1String("profile")));
    if (!profile.ok())
        return profile.error().inside(QStringLiteral("profile"));
    entry.profile = std::move(profile).value();
    return entry;
}
