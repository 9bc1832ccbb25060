#pragma once
// The stored key codes (the virtual key codes of the keyboard the configuration format was
// made for) and their X11 keysyms. Stored macros and shortcuts keep these codes; the
// platform translates them at the boundary, both ways.

#include <QtGlobal>

#include <optional>

class KeyCodeTable
{
public:
    // The keysym that a stored key code presses; none when the key has no Linux counterpart.
    // Modifier keys follow the modifier table: Command 55 -> Control_L, Control 59 -> Super_L,
    // Option 58 -> Alt_L, Shift 56 -> Shift_L.
    static std::optional<quint32> keysymForKeyCode(quint16 keyCode);

    // The stored key code of a keysym (case-insensitive for letters); none when it has none.
    static std::optional<quint16> keyCodeForKeysym(quint32 keysym);

    // True for the modifier keys Command, Shift, Option, Control (left and right), Caps Lock
    // and Function.
    static bool isModifierKeyCode(quint16 keyCode);

    // The flag bit a modifier key stands for (left and right alike); 0 for other keys.
    static quint64 flagForModifierKeyCode(quint16 keyCode);

    // The left-hand key code of one of the four flags (Command 55, Shift 56, Option 58,
    // Control 59); none for other values.
    static std::optional<quint16> modifierKeyCodeForFlag(quint64 flag);
};
