#pragma once
// A folder of a preset: a sector of the main ring that opens a ring of its own.
#include "model/JsonDecodeError.h"
#include "model/JsonTree.h"
#include "model/Result.h"
#include "model/WheelLayout.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

class WheelFolder
{
public:
    QUuid id;
    QString label;
    QString icon;
    SlotList slotIDs;

    bool operator==(const WheelFolder &) const = default;

    QJsonObject toJson() const;
    static Result<WheelFolder, JsonDecodeError> fromJson(const QJsonValue &value);
    static Result<WheelFolder, JsonDecodeError> fromJsonNode(const JsonNode &value);
};
