/*
 * Wraps an enum in a small value class, so that a mode can be compared and switched on like the
 * enum yet carries its own text conversions.
 */
#pragma once
// How a shell-script action chooses its working directory.
#include <QList>
#include <QString>
#include <optional>

class ShellWorkingDirectoryMode
{
public:
    enum Value { none, fixed, pickAtRuntime, finderAtRuntime };

    // Implicit, as is the conversion back, so a bare enumerator serves wherever a mode is
    // expected.
    constexpr ShellWorkingDirectoryMode(Value v = none) : m_value(v) {}
    constexpr operator Value() const { return m_value; }

    QString rawValue() const;
    static std::optional<ShellWorkingDirectoryMode> fromRawValue(QStringView raw);
    static const QList<ShellWorkingDirectoryMode> &allCases();

private:
    Value m_value;
};
