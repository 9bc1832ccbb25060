/*
 * Checks the lookup between stored key codes and X11 keysyms in both directions, together with the
 * helpers for modifier keys. One table of pairs drives both directions, and separate cases cover
 * keysyms that only lead to a code and codes that have no keysym. The last test covers the Linux
 * names of the modifier flags, which follow the same mapping as the key rows, with Command as Ctrl
 * and Control as Super.
 */
#include "platform/KeyCodeTable.h"
#include "model/ModifierFlags.h"

#include <gtest/gtest.h>

namespace {

struct KeyRow
{
    quint16 code;
    quint32 keysym;
};

// Stored codes of the shortcut key table and the keysyms they must press.
const KeyRow kKeys[] = {
    {0, 0x61}, {6, 0x7a}, {8, 0x63}, {9, 0x76}, {29, 0x30}, {25, 0x39}, {36, 0xff0d},
    {48, 0xff09}, {49, 0x20}, {51, 0xff08}, {53, 0xff1b}, {123, 0xff51}, {124, 0xff53},
    {126, 0xff52}, {125, 0xff54}, {115, 0xff50}, {119, 0xff57}, {116, 0xff55}, {121, 0xff56},
    {122, 0xffbe}, {96, 0xffc2}, {111, 0xffc9}, {105, 0xffca},
    // modifiers: Command = Ctrl, Control = Super, Option = Alt
    {55, 0xffe3}, {59, 0xffeb}, {58, 0xffe9}, {56, 0xffe1},
};

// Every row must hold both ways, so a keysym may stand in the table once only. Second spellings of
// a key belong in the alias test below.
TEST(KeyCodeTable, StoredCodesMapToKeysymsAndBack)
{
    for (const KeyRow &r : kKeys) {
        SCOPED_TRACE(r.code);
        ASSERT_EQ(KeyCodeTable::keysymForKeyCode(r.code), r.keysym);
        EXPECT_EQ(KeyCodeTable::keyCodeForKeysym(r.keysym), r.code);
    }
}

TEST(KeyCodeTable, UpperCaseLettersAndAliasesFindTheirKeys)
{
    // Aliases work in one direction: 0x5a finds code 6, but code 6 gives back the lower-case 0x7a.
    EXPECT_EQ(KeyCodeTable::keyCodeForKeysym(0x5a), 6);     // Z
    EXPECT_EQ(KeyCodeTable::keyCodeForKeysym(0xffe7), 58);  // Meta_L
    EXPECT_EQ(KeyCodeTable::keyCodeForKeysym(0xfe20), 48);  // ISO_Left_Tab
    EXPECT_FALSE(KeyCodeTable::keyCodeForKeysym(0x10000ff).has_value());
    EXPECT_FALSE(KeyCodeTable::keysymForKeyCode(63).has_value()); // Function has none
    EXPECT_FALSE(KeyCodeTable::keysymForKeyCode(65535).has_value());
}

// A flag of 0 does not prove that a key is no modifier: 57 and 8 both give 0, yet only 57 counts
// as a modifier key. Use isModifierKeyCode() for that question.
TEST(KeyCodeTable, ModifierKeysAndFlags)
{
    const struct
    {
        quint16 code;
        quint64 flag;
    } rows[] = {{55, ModifierFlags::Command}, {54, ModifierFlags::Command}, {56, ModifierFlags::Shift},
                {60, ModifierFlags::Shift},   {58, ModifierFlags::Option},  {61, ModifierFlags::Option},
                {59, ModifierFlags::Control}, {62, ModifierFlags::Control}, {57, 0}, {8, 0}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(KeyCodeTable::flagForModifierKeyCode(r.code), r.flag);
    }
    EXPECT_TRUE(KeyCodeTable::isModifierKeyCode(57));
    EXPECT_TRUE(KeyCodeTable::isModifierKeyCode(63));
    EXPECT_FALSE(KeyCodeTable::isModifierKeyCode(8));
    // Control belongs to both 59 and 62, and the reverse lookup settles on 59. A mask of several
    // flags has no single key and gives nothing.
    EXPECT_EQ(KeyCodeTable::modifierKeyCodeForFlag(ModifierFlags::Control), 59);
    EXPECT_FALSE(KeyCodeTable::modifierKeyCodeForFlag(ModifierFlags::Mask).has_value());
}

TEST(ModifierFlags, LinuxNamesInFixedOrder)
{
    EXPECT_EQ(ModifierFlags::linuxNames(ModifierFlags::Mask),
              (QStringList{"Ctrl", "Super", "Alt", "Shift"}));
    EXPECT_EQ(ModifierFlags::linuxNames(ModifierFlags::Shift | ModifierFlags::Command),
              (QStringList{"Ctrl", "Shift"}));
    EXPECT_TRUE(ModifierFlags::linuxNames(ModifierFlags::CapsLock).isEmpty());
}

} // namespace
