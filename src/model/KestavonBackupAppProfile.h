#pragma once
// One application profile inside a full backup: its binding and its configuration.
#include "model/AppConfiguration.h"
#include "model/AppProfileBinding.h"
#include "model/JsonDecodeError.h"
#include "model/Result.h"

#include <QJsonObject>

class KestavonBackupAppProfile
{
public:
    AppProfileBinding binding;
    AppConfiguration profile;

    bool operator==(const KestavonBackupAppProfile &) const = default;

    // "binding" and "profile", both required.
    QJsonObject toJson() const;
    static Result<KestavonBackupAppProfile, JsonDecodeError> fromJson(const QJsonValue &value);
    static Result<KestavonBackupAppProfile, JsonDecodeError> fromJsonNode(const JsonNode &value);
};
