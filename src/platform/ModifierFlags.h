#pragma once
// The stored modifier flag bits. They keep their designed values on Linux so that presets,
// backups and macros stay portable; on an X11 keyboard the keys map as Qt maps them across
// platforms: Command = Ctrl, Control = Super, Option = Alt, Shift = Shift.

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
