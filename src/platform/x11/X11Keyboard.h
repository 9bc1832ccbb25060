#pragma once
// The keyboard's modifier map in stored flag terms: which real X modifier and which key
// codes stand for Command (Ctrl), Control (Super), Option (Alt) and Shift.

#include <QList>
#include <QtGlobal>

struct _XDisplay;

namespace x11 {

struct ModifierMap
{
    // The stored flag of each real modifier bit (Shift, Lock, Control, Mod1..Mod5).
    quint64 flagOfMod[8] = {};
    // Stored flag of an X key code (0 for keys that are not one of the four modifiers).
    quint64 flagOfKeycode[256] = {};
};

// Reads the current modifier mapping.
ModifierMap readModifierMap(_XDisplay *dpy);
// Stored flags of an X modifier state (the four modifiers, Caps Lock as 0x10000 when the
// lock modifier is set).
quint64 flagsFromState(const ModifierMap &map, unsigned int state);
// X key codes held down right now (XQueryKeymap).
QList<int> keysDown(_XDisplay *dpy);

} // namespace x11
