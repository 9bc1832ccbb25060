#pragma once
// A folder of a preset: a sector of the main ring that opens a ring of its own.
#include "model/JsonDecodeError.h"
#include "model/Result.h"
#include "model/WheelLayout.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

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
};
