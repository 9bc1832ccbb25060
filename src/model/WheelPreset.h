#pragma once
// One arrangement of the wheel: a main ring and the folders that open from it.
#include "model/JsonDecodeError.h"
#include "model/JsonTree.h"
#include "model/Result.h"
#include "model/WheelFolder.h"
#include "model/WheelLayout.h"

#include <QJsonObject>
#include <QList>
#include <QJsonValue>
#include <QString>
#include <QUuid>

class WheelPreset
{
public:
    QUuid id;
    QString name;
    WheelLayout layout;
    QList<WheelFolder> folders;

    bool operator==(const WheelPreset &) const = default;

    QJsonObject toJson() const;
    static Result<WheelPreset, JsonDecodeError> fromJson(const QJsonValue &value);
    static Result<WheelPreset, JsonDecodeError> fromJsonNode(const JsonNode &value);
};
