#pragma once
// One application profile in the older single-file "config.json". Read only.
#include "model/AppConfiguration.h"
#include "model/JsonTree.h"

#include <QJsonValue>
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
    static Result<LegacyAppProfileBinding, JsonDecodeError> fromJsonNode(const JsonNode &value);
};
