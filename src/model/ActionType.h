#pragma once
// The kind of an action. Stored by its raw value, which is the case name.
#include <QList>
#include <QString>
#include <optional>

class ActionType
{
public:
    enum Value { shortcut, text, openApp, macShortcut, shellScript, monitor, stickyNote };

    constexpr ActionType(Value v = shortcut) : m_value(v) {}
    constexpr operator Value() const { return m_value; }

    QString rawValue() const;
    // The case whose raw value equals the text exactly (case-sensitive).
    static std::optional<ActionType> fromRawValue(QStringView raw);
    // Rank used to order action lists: shortcut, text, sticky note, open, monitor,
    // shell script, Apple Shortcut.
    int displayOrder() const;
    static const QList<ActionType> &allCases();

private:
    Value m_value;
};
