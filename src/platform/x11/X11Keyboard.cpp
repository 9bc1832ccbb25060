/*
 * Translates the server's modifier setup into the stored flags. readModifierMap builds two tables,
 * one by key code and one by modifier bit. flagsFromState applies the second to a state mask
 * without asking the server, while keysDown takes a fresh snapshot of the pressed keys, which
 * callers can look up in the first.
 */
#include "platform/x11/X11Keyboard.h"

#include "model/ModifierFlags.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace x11 {

namespace {

quint64 flagOfKeysym(KeySym sym)
{
    switch (sym) {
    case XK_Control_L: case XK_Control_R: return ModifierFlags::Command;
    case XK_Super_L: case XK_Super_R: return ModifierFlags::Control;
    case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R: return ModifierFlags::Option;
    case XK_Shift_L: case XK_Shift_R: return ModifierFlags::Shift;
    default: return 0;
    }
}

} // namespace

ModifierMap readModifierMap(Display *dpy)
{
    ModifierMap m;
    if (!dpy)
        return m;
    XModifierKeymap *map = XGetModifierMapping(dpy);
    if (!map)
        return m;
    for (int mod = 0; mod < 8; ++mod) {
        for (int k = 0; k < map->max_keypermod; ++k) {
            // The mapping is a flat array of eight rows, max_keypermod key codes each, with 0 for
            // an unused slot. With 4 per row, row 2 (Control) starts at index 8.
            const KeyCode kc = map->modifiermap[mod * map->max_keypermod + k];
            if (!kc)
                continue;
            const quint64 f = flagOfKeysym(XkbKeycodeToKeysym(dpy, kc, 0, 0));
            if (f) {
                m.flagOfKeycode[kc] = f;
                // The first of the four that a real modifier carries names it (Mod1 holds Alt
                // and Meta, Mod4 Super and sometimes Hyper).
                if (!m.flagOfMod[mod])
                    m.flagOfMod[mod] = f;
            }
        }
    }
    XFreeModifiermap(map);
    // Control and Shift are fixed by the protocol even without a mapped key.
    m.flagOfMod[ShiftMapIndex] = ModifierFlags::Shift;
    m.flagOfMod[ControlMapIndex] = ModifierFlags::Command;
    // Zero leaves Lock to flagsFromState, which adds CapsLock from the state bit itself.
    m.flagOfMod[LockMapIndex] = 0;
    return m;
}

quint64 flagsFromState(const ModifierMap &map, unsigned int state)
{
    quint64 flags = 0;
    for (int mod = 0; mod < 8; ++mod)
        if (state & (1u << mod))
            flags |= map.flagOfMod[mod];
    if (state & LockMask)
        flags |= ModifierFlags::CapsLock;
    return flags;
}

QList<int> keysDown(Display *dpy)
{
    QList<int> down;
    if (!dpy)
        return down;
    char keys[32] = {};
    XQueryKeymap(dpy, keys);
    // Key kc is bit kc % 8 of byte kc / 8, so code 50 is bit 2 of byte 6. X key codes start at 8.
    for (int kc = 8; kc < 256; ++kc)
        if (keys[kc / 8] & (1 << (kc % 8)))
            down << kc;
    return down;
}

} // namespace x11
