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
    KV_TRY(o, JsonFields::object(value));
    for (const char *key : {"binding", "profile"}) {
        if (!o.contains(QLatin1String(key)) || o.value(QLatin1String(key)).isNull())
            return JsonDecodeError::missingKey(QString::fromLatin1(key));
    }
    KestavonBackupAppProfile entry;
    auto binding = AppProfileBinding::fromJson(o.value(QLatin1String("binding")));
    if (!binding.ok())
        return binding.error().inside(QStringLiteral("binding"));
    entry.binding = std::move(binding).value();
    auto profile = AppConfiguration::fromJson(o.value(QLatin1String("profile")));
    if (!profile.ok())
        return profile.error().inside(QStringLiteral("profile"));
    entry.profile = std::move(profile).value();
    return entry;
}
