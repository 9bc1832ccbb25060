/*
 * Drives the free functions of the ShortcutParser namespace with tables of input text and expected
 * results. Text goes through parse and parseSequence to key codes with modifier flags, through the
 * display functions to labels, and through makeShortcut and editorComponents between text and
 * separate editor parts. Encoded macros pass through the same entry points to pin down which of
 * them accept one. The last test feeds the built-in presets and key groups back into the parser,
 * so the lists offered to users cannot drift from what it understands.
 */
#include <gtest/gtest.h>

#include "actions/ShortcutParser.h"

namespace SP = ShortcutParser;

namespace {

constexpr quint64 Cmd = SP::CommandFlag;
constexpr quint64 Ctrl = SP::ControlFlag;
constexpr quint64 Opt = SP::OptionFlag;
constexpr quint64 Shift = SP::ShiftFlag;

// An invalid row is checked for rejection only; its zero key code and flags are fillers. A valid
// row may also hold zeros, since 0 is the key code of "a" and 0 flags means no modifier.
struct ParseRow
{
    const char *text;
    bool valid;
    quint16 keyCode;
    quint64 flags;
};

} // namespace

// Empty pieces between plus signs are skipped, so "cmd++c" and "+c" parse, but a text without a
// key does not. Repeated modifiers and their aliases merge into one flag. A raw code must be plain
// digits that fit quint16: 65535 passes, while 65536, "+5" and "12a" fail. Tabs around a piece are
// trimmed, a line break is not.
TEST(ShortcutParse, TableOfTexts)
{
    const ParseRow rows[] = {
        {"cmd+shift+z", true, 6, Cmd | Shift},
        {"Cmd+Shift+Z", true, 6, Cmd | Shift},
        {" cmd + shift + z ", true, 6, Cmd | Shift},
        {"\tcmd\t+shift+z", true, 6, Cmd | Shift},
        {"shift+cmd+z", true, 6, Cmd | Shift},
        {"cmd+cmd+command+z", true, 6, Cmd},
        {"ctrl+control+opt+option+alt+a", true, 0, Ctrl | Opt},
        {"c", true, 8, 0},
        {"+c", true, 8, 0},
        {"cmd++c", true, 8, Cmd},
        {"cmd+c+", true, 8, Cmd},
        {"keycode:105", true, 105, 0},
        {"cmd+keycode:0", true, 0, Cmd},
        {"keycode:65535", true, 65535, 0},
        {"ctrl+enter", true, 36, Ctrl},
        {"f12", true, 111, 0},
        {"pagedown", true, 121, 0},
        {"backspace", true, 51, 0},
        {"esc", true, 53, 0},
        {"cmd", false, 0, 0},
        {"cmd+", false, 0, 0},
        {"cmd+foo", false, 0, 0},
        {"foo+c", false, 0, 0},
        {"", false, 0, 0},
        {"+", false, 0, 0},
        {" + ", false, 0, 0},
        {"keycode:", false, 0, 0},
        {"keycode:x", false, 0, 0},
        {"keycode:70000", false, 0, 0},
        {"keycode:65536", false, 0, 0},
        {"keycode:-1", false, 0, 0},
        {"keycode:+5", false, 0, 0},
        {"keycode:12a", false, 0, 0},
        {"cmd+c;cmd+v", false, 0, 0},
        {"cmd\n+c", false, 0, 0},
        {"seq:abc", false, 0, 0},
    };
    for (const ParseRow &row : rows) {
        SCOPED_TRACE(row.text);
        const auto parsed = SP::parse(QString::fromUtf8(row.text));
        // This has to be fatal, because the lines below dereference the optional. It also ends the
        // whole test at the first row that disagrees.
        ASSERT_EQ(parsed.has_value(), row.valid);
        if (row.valid) {
            EXPECT_EQ(parsed->keyCode, row.keyCode);
            EXPECT_EQ(parsed->flags, row.flags);
        }
    }
}

// The sizes are exact, so adding or removing a key name or modifier alias means changing them here
// too.
TEST(ShortcutParse, KeyTableHasAllDocumentedRows)
{
    EXPECT_EQ(SP::keyTable().size(), 64);
    EXPECT_EQ(SP::modifierTable().size(), 8);
    const QPair<const char *, quint16> samples[] = {
        {"a", 0}, {"b", 11}, {"q", 12}, {"y", 16}, {"0", 29}, {"5", 23}, {"9", 25},
        {"return", 36}, {"tab", 48}, {"space", 49}, {"left", 123}, {"right", 124},
        {"up", 126}, {"down", 125}, {"home", 115}, {"end", 119}, {"pageup", 116},
        {"f1", 122}, {"f3", 99}, {"f10", 109}, {"f11", 103},
    };
    for (const auto &s : samples) {
        SCOPED_TRACE(s.first);
        EXPECT_EQ(SP::keyCodeForName(QString::fromLatin1(s.first)), std::optional<quint16>(s.second));
    }
}

// A step that does not parse is dropped without spoiling its neighbours: "cmd+c;bogus" still gives
// one shortcut. Line breaks around a step are trimmed here, although parse rejects one inside a
// shortcut.
TEST(ShortcutParse, SequenceSplitsOnSemicolons)
{
    const struct {
        const char *field;
        QList<ParsedShortcut> expected;
    } rows[] = {
        {"cmd+c; ;cmd+v;", {{8, Cmd}, {9, Cmd}}},
        {"cmd+c;bogus", {{8, Cmd}}},
        {"\ncmd+c\r\n;\tcmd+v\n", {{8, Cmd}, {9, Cmd}}},
        {"seq:zz;cmd+c", {{8, Cmd}}},
        {"", {}},
        {";;", {}},
        {"bogus;cmd+", {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.field);
        EXPECT_EQ(SP::parseSequence(QString::fromUtf8(row.field)), row.expected);
    }
    // An encoded macro is not a list of steps, so the sequence parser must return nothing for it
    // and not a partial result.
    const auto macro = SP::encodeMacro({{8, true, Cmd, 0}});
    ASSERT_TRUE(macro);
    EXPECT_TRUE(SP::parseSequence(*macro).isEmpty());
}

// Labels use PC names: cmd shows as Ctrl and ctrl as Super. Repeated modifiers stay repeated in
// the label, whereas parse merges them.
TEST(ShortcutDisplay, Texts)
{
    const QPair<const char *, const char *> rows[] = {
        {"cmd+shift+z", "Ctrl+Shift+Z"},
        {"keycode:105", "键码:105"},
        {"opt+option+alt+c", "Alt+Alt+Alt+C"},
        {"CMD+Shift+Z", "Ctrl+Shift+Z"},
        {"command+control+ctrl+a", "Ctrl+Super+Super+A"},
        {"cmd+return", "Ctrl+回车"},
        {"ctrl+keycode:105", "Super+键码:105"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.first);
        EXPECT_EQ(SP::shortcutDisplayText(QString::fromUtf8(row.first)), QString::fromUtf8(row.second));
    }
    // Unlike parseSequence, the display keeps an unknown step, in upper case, so the user can see
    // it. A field of nothing but separators comes back unchanged.
    const QPair<const char *, const char *> fields[] = {
        {"cmd+c;cmd+v", "Ctrl+C → Ctrl+V"},
        {" cmd+c ; ", "Ctrl+C"},
        {"cmd+c;bogus", "Ctrl+C → BOGUS"},
        {" ; ", " ; "},
        {"", ""},
    };
    for (const auto &row : fields) {
        SCOPED_TRACE(row.first);
        EXPECT_EQ(SP::displayText(QString::fromUtf8(row.first)), QString::fromUtf8(row.second));
    }
    // The 120 is the wait before its own event, so it appears between press and release; the first
    // event's wait of 0 is not shown.
    const auto macro = SP::encodeMacro({{8, true, Cmd, 0}, {8, false, Cmd, 120}});
    EXPECT_EQ(SP::displayText(*macro), QStringLiteral("Ctrl+C 按下 → 120ms → Ctrl+C 松开"));
}

// Several names can share one code, but a code maps back to one name: "enter" parses to 36, which
// is named "return". Codes without a name, such as 105, give an empty optional even though
// "keycode:105" parses.
TEST(ShortcutKeys, NamesAndDisplayNames)
{
    const QPair<quint16, const char *> names[] = {
        {36, "return"}, {51, "delete"}, {53, "escape"}, {0, "a"}, {111, "f12"}, {29, "0"},
    };
    for (const auto &n : names)
        EXPECT_EQ(SP::keyName(n.first), std::optional<QString>(QString::fromLatin1(n.second)));
    EXPECT_FALSE(SP::keyName(105));
    EXPECT_FALSE(SP::keyName(55));

    const QPair<const char *, const char *> display[] = {
        {"return", "回车"}, {"delete", "删除"}, {"escape", "Esc"}, {"space", "空格"},
        {"tab", "Tab"}, {"left", "←"}, {"right", "→"}, {"up", "↑"}, {"down", "↓"},
        {"a", "A"}, {"f5", "F5"}, {"pageup", "PAGEUP"},
    };
    for (const auto &d : display)
        EXPECT_EQ(SP::keyDisplayName(QString::fromUtf8(d.first)), QString::fromUtf8(d.second));
}

TEST(ShortcutBuild, MakeShortcut)
{
    // Modifiers are written in a fixed order and the key is lowercased, so the same choice always
    // gives the same text.
    EXPECT_EQ(SP::makeShortcut(true, true, true, true, QStringLiteral("Z")),
              std::optional<QString>(QStringLiteral("cmd+ctrl+opt+shift+z")));
    EXPECT_EQ(SP::makeShortcut(true, false, false, true, QStringLiteral("z")),
              std::optional<QString>(QStringLiteral("cmd+shift+z")));
    EXPECT_EQ(SP::makeShortcut(false, false, false, false, QStringLiteral("f5")),
              std::optional<QString>(QStringLiteral("f5")));
    // Only names from the key table are accepted here. A raw "keycode:5" is refused although parse
    // would take it.
    EXPECT_FALSE(SP::makeShortcut(true, false, false, false, QStringLiteral("keycode:5")));
    EXPECT_FALSE(SP::makeShortcut(true, false, false, false, QStringLiteral("bogus")));
    EXPECT_FALSE(SP::makeShortcut(true, false, false, false, QString()));
}

// The editor shows a single shortcut, taken from the first step that is not blank. If that step is
// invalid the result is empty, and later valid steps are not tried. Aliases come back under their
// main name, and codes without a name keep the keycode form.
TEST(ShortcutBuild, EditorComponents)
{
    using EC = SP::EditorComponents;
    const struct {
        const char *field;
        std::optional<EC> expected;
    } rows[] = {
        {"cmd+keycode:105", EC{true, false, false, false, QStringLiteral("keycode:105")}},
        {"ctrl+enter", EC{false, true, false, false, QStringLiteral("return")}},
        {" ; opt+shift+f2 ; cmd+c", EC{false, false, true, true, QStringLiteral("f2")}},
        {"bogus;cmd+c", std::nullopt},
        {"", std::nullopt},
        {"seq:abc", std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.field);
        EXPECT_EQ(SP::editorComponents(QString::fromUtf8(row.field)), row.expected);
    }
    const auto macro = SP::encodeMacro({{8, true, Cmd, 0}});
    EXPECT_FALSE(SP::editorComponents(*macro));
}

TEST(ShortcutBuild, PresetsAndKeyGroupsAreValid)
{
    // Fatal so that the indexed access below stays within the list. The checks by position also
    // fix the order of the presets.
    ASSERT_EQ(SP::presets().size(), 10);
    EXPECT_EQ(SP::presets().first().id, QStringLiteral("copy"));
    EXPECT_EQ(SP::presets()[4].shortcut, QStringLiteral("cmd+shift+z"));
    EXPECT_EQ(SP::presets().last().label, QStringLiteral("切换"));
    for (const auto &p : SP::presets())
        EXPECT_TRUE(SP::parse(p.shortcut)) << p.shortcut.toStdString();

    const auto &groups = SP::keyGroups();
    ASSERT_EQ(groups.size(), 4);
    // The groups add up to 57 keys, fewer than the 64 names in the key table.
    const int sizes[] = {26, 10, 12, 9};
    const char *titles[] = {"字母", "数字", "功能键", "其他"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(groups[i].keys.size(), sizes[i]);
        EXPECT_EQ(groups[i].title, QString::fromUtf8(titles[i]));
        for (const auto &k : groups[i].keys)
            EXPECT_TRUE(SP::keyCodeForName(k.value)) << k.value.toStdString();
    }
    EXPECT_EQ(groups[0].keys[25].label, QStringLiteral("Z"));
    EXPECT_EQ(groups[2].keys[11].label, QStringLiteral("F12"));
    EXPECT_EQ(groups[3].keys[0].id, QStringLiteral("space-short"));
}
