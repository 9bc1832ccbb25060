/*
 * Translates key codes to X11 keysyms and back, and modifier key codes to modifier flags and back.
 * One list of pairs fills two hashes on first use, which are only read afterwards; the keysym side
 * gets a few extra entries, so the two directions are not mirror images. The modifier functions
 * use their own switches, so a change to a modifier row has to be checked against them too.
 */
#include "platform/KeyCodeTable.h"

#include "model/ModifierFlags.h"

#include <QHash>

namespace {

struct Row
{
    quint16 code;
    // Needs 32 bits: the media keys, such as 0x1008ff13, don't fit in 16.
    quint32 keysym;
};

// Keysym values are the X11 protocol's own numbers.
constexpr Row kRows[] = {
    // letters
    {0, 0x61}, {11, 0x62}, {8, 0x63}, {2, 0x64}, {14, 0x65}, {3, 0x66}, {5, 0x67}, {4, 0x68},
    {34, 0x69}, {38, 0x6a}, {40, 0x6b}, {37, 0x6c}, {46, 0x6d}, {45, 0x6e}, {31, 0x6f},
    {35, 0x70}, {12, 0x71}, {15, 0x72}, {1, 0x73}, {17, 0x74}, {32, 0x75}, {9, 0x76},
    {13, 0x77}, {7, 0x78}, {16, 0x79}, {6, 0x7a},
    // digits
    {29, 0x30}, {18, 0x31}, {19, 0x32}, {20, 0x33}, {21, 0x34}, {23, 0x35}, {22, 0x36},
    {26, 0x37}, {28, 0x38}, {25, 0x39},
    // punctuation of the main block
    {27, 0x2d}, {24, 0x3d}, {33, 0x5b}, {30, 0x5d}, {41, 0x3b}, {39, 0x27}, {42, 0x5c},
    {43, 0x2c}, {47, 0x2e}, {44, 0x2f}, {50, 0x60},
    // named keys
    {36, 0xff0d}, {48, 0xff09}, {49, 0x20}, {51, 0xff08}, {53, 0xff1b}, {117, 0xffff},
    {123, 0xff51}, {124, 0xff53}, {126, 0xff52}, {125, 0xff54}, {115, 0xff50}, {119, 0xff57},
    {116, 0xff55}, {121, 0xff56}, {114, 0xff6a},
    // function keys
    {122, 0xffbe}, {120, 0xffbf}, {99, 0xffc0}, {118, 0xffc1}, {96, 0xffc2}, {97, 0xffc3},
    {98, 0xffc4}, {100, 0xffc5}, {101, 0xffc6}, {109, 0xffc7}, {103, 0xffc8}, {111, 0xffc9},
    {105, 0xffca}, {107, 0xffcb}, {113, 0xffcc}, {106, 0xffcd}, {64, 0xffce}, {79, 0xffcf},
    {80, 0xffd0}, {90, 0xffd1},
    // keypad
    {82, 0xffb0}, {83, 0xffb1}, {84, 0xffb2}, {85, 0xffb3}, {86, 0xffb4}, {87, 0xffb5},
    {88, 0xffb6}, {89, 0xffb7}, {91, 0xffb8}, {92, 0xffb9}, {65, 0xffae}, {67, 0xffaa},
    {69, 0xffab}, {75, 0xffaf}, {78, 0xffad}, {76, 0xff8d}, {81, 0xffbd}, {71, 0xff0b},
    // media keys
    {72, 0x1008ff13}, {73, 0x1008ff11}, {74, 0x1008ff12},
    // modifiers, by the modifier table of the platform layer
    {55, 0xffe3}, {54, 0xffe4}, // Command = Control_L / Control_R
    {59, 0xffeb}, {62, 0xffec}, // Control = Super_L / Super_R
    {58, 0xffe9}, {61, 0xffea}, // Option = Alt_L / Alt_R
    {56, 0xffe1}, {60, 0xffe2}, // Shift
    {57, 0xffe5},               // Caps Lock
};

struct Tables
{
    QHash<quint16, quint32> toKeysym;
    QHash<quint32, quint16> toCode;
    Tables()
    {
        for (const Row &r : kRows) {
            toKeysym.insert(r.code, r.keysym);
            // If two rows shared a keysym, the first would win, so row order would decide the way
            // back.
            if (!toCode.contains(r.keysym))
                toCode.insert(r.keysym, r.code);
        }
        // Keysyms some keyboards send for the same keys.
        toCode.insert(0xffe7, 58);       // Meta_L -> Option
        // These aliases work one way only: 0xffe8 gives 61, but 61 still gives 0xffea from its
        // row.
        toCode.insert(0xffe8, 61);       // Meta_R -> right Option
        toCode.insert(0xfe03, 61);       // ISO_Level3_Shift (AltGr) -> right Option
        toCode.insert(0xfe20, 48);       // ISO_Left_Tab (Shift+Tab) -> Tab
        toCode.insert(0xff8d, 76);       // KP_Enter
        toCode.insert(0xff9f, 117);      // KP_Delete -> forward delete
    }
};

// The static is built on the first call, and C++ makes that initialisation happen once even with
// several threads.
const Tables &tables()
{
    static const Tables t;
    return t;
}

} // namespace

// Key code 0 is a real key (the letter a), so a missing entry is told by an empty optional and not
// by 0.
std::optional<quint32> KeyCodeTable::keysymForKeyCode(quint16 keyCode)
{
    const auto &t = tables().toKeysym;
    auto it = t.constFind(keyCode);
    if (it == t.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<quint16> KeyCodeTable::keyCodeForKeysym(quint32 keysym)
{
    // The rows hold lower-case letters only: 0x41 (A) becomes 0x61 and finds code 0. Other shifted
    // characters are not folded, so 0x21 (!) gives none.
    if (keysym >= 0x41 && keysym <= 0x5a) // upper-case letters
        keysym += 0x20;
    const auto &t = tables().toCode;
    auto it = t.constFind(keysym);
    if (it == t.constEnd())
        return std::nullopt;
    return *it;
}

// Wider than flagForModifierKeyCode(): Caps Lock (57) counts as a modifier here but has no flag
// there, so true doesn't promise a flag other than 0.
bool KeyCodeTable::isModifierKeyCode(quint16 keyCode)
{
    switch (keyCode) {
    case 54: case 55: case 56: case 57: case 58: case 59: case 60: case 61: case 62: case 63:
        return true;
    default:
        return false;
    }
}

// Left and right keys share one flag, so the side is lost: 54 and CommandKeyCode both give
// Command.
quint64 KeyCodeTable::flagForModifierKeyCode(quint16 keyCode)
{
    switch (keyCode) {
    case 54: case ModifierFlags::CommandKeyCode: return ModifierFlags::Command;
    case ModifierFlags::ShiftKeyCode: case 60: return ModifierFlags::Shift;
    case ModifierFlags::OptionKeyCode: case 61: return ModifierFlags::Option;
    case ModifierFlags::ControlKeyCode: case 62: return ModifierFlags::Control;
    default: return 0;
    }
}

// Takes exactly one flag; a combination such as Command with Shift matches no case and gives none.
// Going from code 54 to its flag and back therefore ends at CommandKeyCode, not at 54.
std::optional<quint16> KeyCodeTable::modifierKeyCodeForFlag(quint64 flag)
{
    switch (flag) {
    case ModifierFlags::Command: return ModifierFlags::CommandKeyCode;
    case ModifierFlags::Shift: return ModifierFlags::ShiftKeyCode;
    case ModifierFlags::Option: return ModifierFlags::OptionKeyCode;
    case ModifierFlags::Control: return ModifierFlags::ControlKeyCode;
    default: return std::nullopt;
    }
}
