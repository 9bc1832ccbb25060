#pragma once
// The older single-file "config.json": the global configuration and every application
// profile together. Read once at start-up and split into the current files.
#include "model/AppConfiguration.h"
#include "model/JsonTree.h"
#include "model/LegacyAppProfileBinding.h"

#include <QByteArray>
#include <QList>

class LegacyKestavonDocument
{
public:
    AppConfiguration defaultProfile;
    QList<LegacyAppProfileBinding> appProfiles;

    static Result<LegacyKestavonDocument, JsonDecodeError> fromJson(const QJsonValue &value);
    static Result<LegacyKestavonDocument, JsonDecodeError> fromJsonNode(const JsonNode &value);
    static Result<LegacyKestavonDocument, JsonDecodeError> decode(const QByteArray &bytes);
};
