#pragma once
// What a slot id resolves to at the moment of use: an action, a folder or nothing.
// Never stored.
#include "model/ActionItem.h"
#include "model/WheelFolder.h"

#include <QList>
#include <optional>
#include <variant>

class WheelSlotContent
{
public:
    WheelSlotContent() = default; // empty
    static WheelSlotContent empty() { return WheelSlotContent(); }
    static WheelSlotContent action(const ActionItem &a) { return WheelSlotContent(a); }
    static WheelSlotContent folder(const WheelFolder &f) { return WheelSlotContent(f); }

    bool isEmpty() const { return m_value.index() == 0; }
    bool isAction() const { return m_value.index() == 1; }
    bool isFolder() const { return m_value.index() == 2; }
    // Only valid for the matching case.
    const ActionItem &actionItem() const { return std::get<1>(m_value); }
    const WheelFolder &wheelFolder() const { return std::get<2>(m_value); }

    // The label of the action or folder; none for empty.
    std::optional<QString> displayLabel() const;

    bool operator==(const WheelSlotContent &other) const { return m_value == other.m_value; }
    bool isEqual(const WheelSlotContent &other) const { return *this == other; }

    static QList<WheelSlotContent> removingEmpty(const QList<WheelSlotContent> &contents);

private:
    explicit WheelSlotContent(const ActionItem &a) : m_value(a) {}
    explicit WheelSlotContent(const WheelFolder &f) : m_value(f) {}
    std::variant<std::monostate, ActionItem, WheelFolder> m_value;
};
