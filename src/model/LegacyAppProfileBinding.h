#pragma once
// One application profile in the older single-file "config.json". Read only.
#include "model/AppConfiguration.h"

#include <QString>
#include <QUuid>

class LegacyAppProfileBinding
{
public:
    QUuid id;
    QString bundleIdentifier;
    QString displayName;
    AppConfiguration profile;

    static Result<LegacyAppProfileBinding, JsonDecodeError> fromJson(const QJsonValue &value);
};
