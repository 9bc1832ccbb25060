/*
 * Maps button numbers to the wake buttons and gives their titles. There are two ways in from a
 * number: fromRawValue refuses an unknown one, so 5 gives nothing, while fromStoredNumber turns 5
 * into middle.
 */
#include "model/WheelMouseButton.h"

std::optional<WheelMouseButton> WheelMouseButton::fromRawValue(qint64 raw)
{
    switch (raw) {
    case 2: return WheelMouseButton(middle);
    case 3: return WheelMouseButton(sideBack);
    case 4: return WheelMouseButton(sideForward);
    default: return std::nullopt;
    }
}

WheelMouseButton WheelMouseButton::fromStoredNumber(qint64 raw)
{
    if (raw == 4)
        return sideForward;
    if (raw == 3)
        return sideBack;
    return middle;
}

const QList<WheelMouseButton> &WheelMouseButton::allCases()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const QList<WheelMouseButton> all = {middle, sideBack, sideForward};
    return all;
}

const QList<WheelMouseButton> &WheelMouseButton::allowedButtons()
{
    // The full list is allowed, so isAllowed() holds for each of the three named buttons.
    return allCases();
}

bool WheelMouseButton::isAllowed() const
{
    return allowedButtons().contains(*this);
}

QString WheelMouseButton::title() const
{
    switch (m_value) {
    case middle: return QStringLiteral("滚轮键");
    case sideBack: return QStringLiteral("侧键 1");
    case sideForward: return QStringLiteral("侧键 2");
    }
    return QString();
}
