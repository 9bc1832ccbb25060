#pragma once
// The mouse button that wakes the wheel, stored as its button number.
#include <QList>
#include <QString>
#include <optional>

class WheelMouseButton
{
public:
    enum Value { middle = 2, sideBack = 3, sideForward = 4 };

    constexpr WheelMouseButton(Value v = middle) : m_value(v) {}
    constexpr operator Value() const { return m_value; }

    int rawValue() const { return m_value; }
    // Only 2, 3 and 4 make a button.
    static std::optional<WheelMouseButton> fromRawValue(qint64 raw);
    // Reading a stored number is lenient: 4 and 3 are the side buttons, every other
    // integer is the middle button.
    static WheelMouseButton fromStoredNumber(qint64 raw);
    static const QList<WheelMouseButton> &allCases();
    static const QList<WheelMouseButton> &allowedButtons();
    bool isAllowed() const;
    QString title() const;

private:
    Value m_value;
};
