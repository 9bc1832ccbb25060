#pragma once
// The stored modifier flag bits and the stored key codes of the keys every part of the
// program presses by name: the one place that says them. They keep the values that stored
// files use, so that presets, backups and macros stay portable; on an X11 keyboard the keys
// map as Qt maps them across platforms: Command = Ctrl, Control = Super, Option = Alt,
// Shift = Shift.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace ModifierFlags {

constexpr quint64 CapsLock = 0x10000;
constexpr quint64 Shift = 0x20000;
constexpr quint64 Control = 0x40000;  // the Super key on Linux
constexpr quint64 Option = 0x80000;   // Alt
constexpr quint64 Command = 0x100000; // Ctrl
constexpr quint64 Mask = 0x1E0000;    // the four modifiers

// The stored (left-hand) key codes of the four modifiers, and of the keys of copy and paste.
constexpr quint16 CommandKeyCode = 55;
constexpr quint16 ShiftKeyCode = 56;
constexpr quint16 OptionKeyCode = 58;
constexpr quint16 ControlKeyCode = 59;
constexpr quint16 CKeyCode = 8;
constexpr quint16 VKeyCode = 9;

// The name Linux shows for one flag ("Ctrl", "Super", "Alt", "Shift"); empty for others.
inline QString linuxName(quint64 flag)
{
    switch (flag) {
    case Command: return QStringLiteral("Ctrl");
    case Control: return QStringLiteral("Super");
    case Option: return QStringLiteral("Alt");
    case Shift: return QStringLiteral("Shift");
    default: return {};
    }
}

// The names of all modifiers in flags, in the order Ctrl, Super, Alt, Shift.
inline QStringList linuxNames(quint64 flags)
{
    QStringList names;
    for (quint64 f : {Command, Control, Option, Shift})
        if (flags & f)
            names << linuxName(f);
    return names;
}

} // namespace ModifierFlags
