/*
 * Stores the wake settings as JSON, repairs combinations that would leave no way to wake the
 * wheel, and describes them in one line. Reading checks types and the sign of the mask but does
 * not call normalized(), so decoded settings can still hold a combination that needs repair.
 */
#include "model/WheelWakeSettings.h"

#include "model/JsonFields.h"

#include <QStringList>

QJsonObject WheelWakeSettings::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1String("mouseWakeEnabled"), mouseWakeEnabled);
    o.insert(QLatin1String("mouseButton"), mouseButton.rawValue());
    o.insert(QLatin1String("trackpadWakeEnabled"), trackpadWakeEnabled);
    // QJsonValue takes signed 64-bit integers, hence the cast; a mask with its top bit set would
    // come out negative and be refused by fromJsonNode.
    o.insert(QLatin1String("modifierMask"), static_cast<qint64>(modifierMask));
    o.insert(QLatin1String("unboundedWheelTrigger"), unboundedWheelTrigger);
    return o;
}

QByteArray WheelWakeSettings::encoded() const
{
    return JsonFields::encode(toJson());
}

Result<WheelWakeSettings, JsonDecodeError> WheelWakeSettings::fromJson(const QJsonValue &value)
{
    return JsonFields::decodeValue<WheelWakeSettings>(value, &WheelWakeSettings::fromJsonNode);
}

Result<WheelWakeSettings, JsonDecodeError> WheelWakeSettings::fromJsonNode(const JsonNode &value)
{
    KV_TRY(o, JsonFields::object(value));
    WheelWakeSettings s;
    KV_TRY(mouse, JsonFields::requiredBool(o, QLatin1String("mouseWakeEnabled")));
    s.mouseWakeEnabled = mouse;
    KV_TRY(button, JsonFields::requiredInteger(o, QLatin1String("mouseButton")));
    // An unknown button number does not fail the read; 7, for example, becomes the middle button.
    s.mouseButton = WheelMouseButton::fromStoredNumber(button);
    KV_TRY(trackpad, JsonFields::requiredBool(o, QLatin1String("trackpadWakeEnabled")));
    s.trackpadWakeEnabled = trackpad;
    KV_TRY(mask, JsonFields::requiredInteger(o, QLatin1String("modifierMask")));
    // Checked before the cast below, which would turn -1 into a mask with all 64 bits set.
    if (mask < 0)
        return JsonDecodeError::invalidValue(QStringLiteral("modifierMask"), QString::number(mask));
    s.modifierMask = static_cast<quint64>(mask);
    KV_TRY(unbounded, JsonFields::optionalBool(o, QLatin1String("unboundedWheelTrigger")));
    // This key may be absent, and then takes the same value as the member's default.
    s.unboundedWheelTrigger = unbounded.value_or(true);
    return s;
}

Result<WheelWakeSettings, JsonDecodeError> WheelWakeSettings::decode(const QByteArray &bytes)
{
    return JsonFields::decodeDocument<WheelWakeSettings>(bytes, &WheelWakeSettings::fromJsonNode);
}

WheelWakeSettings WheelWakeSettings::normalized() const
{
    WheelWakeSettings s = *this;
    if (!s.mouseButton.isAllowed())
        s.mouseButton = WheelMouseButton::middle;
    // Keeps at least one wake way on: with both switched off, the mouse comes back.
    if (!s.trackpadWakeEnabled)
        s.mouseWakeEnabled = true;
    // Bits outside kAllModifiers do not count as a modifier, and a mask holding only such bits is
    // replaced whole. With trackpad wake off the mask is left as it is, even when 0.
    if (s.trackpadWakeEnabled && (s.modifierMask & kAllModifiers) == 0)
        s.modifierMask = kDefaultModifierMask;
    return s;
}

QString WheelWakeSettings::modifierSymbols(quint64 mask)
{
    QStringList names;
    // The order of these tests fixes the order of the names, whatever the bits' values: Shift and
    // Control together read "Super+Shift".
    if (mask & kControl)
        names << QStringLiteral("Super");
    if (mask & kOption)
        names << QStringLiteral("Alt");
    if (mask & kShift)
        names << QStringLiteral("Shift");
    if (mask & kCommand)
        names << QStringLiteral("Ctrl");
    return names.join(QLatin1Char('+'));
}

QString WheelWakeSettings::summaryText() const
{
    QStringList parts;
    if (mouseWakeEnabled)
        parts << mouseButton.title() + QStringLiteral("拖动");
    if (trackpadWakeEnabled) {
        const QString symbols = modifierSymbols(modifierMask & kAllModifiers);
        // Trackpad wake without a modifier adds no part, so if mouse wake is off too, the line
        // says that no wake way is set.
        if (!symbols.isEmpty())
            parts << symbols + QStringLiteral(" 拖动");
    }
    if (parts.isEmpty())
        return QStringLiteral("未设置唤出方式");
    return parts.join(QStringLiteral(" / "));
}
