#pragma once
// How the wheel may be woken: mouse button drag, modifier keys held while moving, and
// whether the main ring has an outer limit.
#include "model/JsonDecodeError.h"
#include "model/JsonTree.h"
#include "model/ModifierFlags.h"
#include "model/Result.h"
#include "model/WheelMouseButton.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMetaType>
#include <QJsonValue>
#include <QString>

class WheelWakeSettings
{
public:
    // Modifier flag bits as stored (the key table's values).
    static constexpr quint64 kShift = ModifierFlags::Shift;
    static constexpr quint64 kControl = ModifierFlags::Control;
    static constexpr quint64 kOption = ModifierFlags::Option;
    static constexpr quint64 kCommand = ModifierFlags::Command;
    static constexpr quint64 kAllModifiers = ModifierFlags::Mask;
    static constexpr quint64 kDefaultModifierMask = kShift | kControl;

    bool mouseWakeEnabled = true;
    WheelMouseButton mouseButton = WheelMouseButton::middle;
    bool trackpadWakeEnabled = true;
    quint64 modifierMask = kDefaultModifierMask;
    bool unboundedWheelTrigger = true;

    bool operator==(const WheelWakeSettings &o) const
    {
        return mouseWakeEnabled == o.mouseWakeEnabled && mouseButton == o.mouseButton
               && trackpadWakeEnabled == o.trackpadWakeEnabled
               && modifierMask == o.modifierMask
               && unboundedWheelTrigger == o.unboundedWheelTrigger;
    }
    bool operator!=(const WheelWakeSettings &o) const { return !(*this == o); }

    QJsonObject toJson() const;
    QByteArray encoded() const;
    static Result<WheelWakeSettings, JsonDecodeError> fromJson(const QJsonValue &value);
    static Result<WheelWakeSettings, JsonDecodeError> fromJsonNode(const JsonNode &value);
    static Result<WheelWakeSettings, JsonDecodeError> decode(const QByteArray &bytes);

    // A disallowed button becomes middle; with trackpad wake off mouse wake is on; with
    // trackpad wake on and none of the four modifier bits the mask becomes Shift+Control.
    WheelWakeSettings normalized() const;

    // The modifiers of a mask as Linux names them (Control is Super, Option is Alt,
    // Command is Ctrl), in the order Control, Option, Shift, Command, joined by "+";
    // empty when none is set.
    static QString modifierSymbols(quint64 mask);
    // One line describing the wake ways: "滚轮键拖动 / Super+Shift 拖动".
    QString summaryText() const;
};

Q_DECLARE_METATYPE(WheelWakeSettings)
