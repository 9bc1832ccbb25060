/*
 * Converts between the stored text of a shortcut field and key codes with modifier flags, and
 * builds the labels users read for them. A field is either a macro, which decodeMacro must be
 * offered first, or a list of combinations that splitField cuts at ";" and parse reads one at a
 * time. Lookups by name go through hashes built from the two public tables, while keyName scans
 * the key table, so that row order decides which alias is canonical. The tables are built on first
 * use and stay constant afterwards.
 */
#include "actions/ShortcutParser.h"

#include <QHash>

namespace ShortcutParser {

namespace {

const QString kMacroPrefix = QStringLiteral("seq:");
const QString kKeycodePrefix = QStringLiteral("keycode:");

// Trims the names within one combination. Line breaks are not in this set, so "cmd", a line break
// and "+c" do not parse: the break stays part of the modifier name.
bool isBlankOrTab(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The wider set, for the ends of a whole piece: combinations may stand on separate lines as long
// as ";" divides them.
bool isBlankTabOrBreak(QChar c)
{
    return isBlankOrTab(c) || c == QLatin1Char('\n') || c == QLatin1Char('\r')
           || c == QChar(0x0B) || c == QChar(0x0C) || c == QChar(0x85) || c == QChar(0x2028)
           || c == QChar(0x2029);
}

template<typename Pred>
QString trimmed(const QString &s, Pred isTrimmed)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isTrimmed(s.at(begin)))
        ++begin;
    // Stops at begin, so a text made up only of trimmed characters gives an empty string.
    while (end > begin && isTrimmed(s.at(end - 1)))
        --end;
    return s.mid(begin, end - begin);
}

const QHash<QString, quint64> &modifierHash()
{
    static const QHash<QString, quint64> hash = [] {
        QHash<QString, quint64> h;
        for (const auto &row : modifierTable())
            h.insert(row.first, row.second);
        return h;
    }();
    return hash;
}

// Aliases are separate entries with the same code: "return" and "enter" both give 36.
const QHash<QString, quint16> &keyHash()
{
    static const QHash<QString, quint16> hash = [] {
        QHash<QString, quint16> h;
        for (const auto &row : keyTable())
            h.insert(row.first, row.second);
        return h;
    }();
    return hash;
}

std::optional<quint16> parseKeycode(const QString &digits)
{
    // Five digits at most keep the value below 100,000, so the sum cannot overflow. Leading zeros
    // count as digits: "00036" gives 36, "000036" is refused.
    if (digits.isEmpty() || digits.size() > 5)
        return std::nullopt;
    quint32 value = 0;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + quint32(c.unicode() - '0');
    }
    // Five digits can still exceed a 16-bit code: "65535" passes, "65536" does not.
    if (value > 0xFFFF)
        return std::nullopt;
    return quint16(value);
}

// Goes through the canonical name, so 36 becomes "return" and then "回车". A code with no row in the
// key table shows its number, as in "键码 200".
QString keyLabel(quint16 keyCode)
{
    if (const auto name = keyName(keyCode))
        return keyDisplayName(*name);
    return QStringLiteral("键码 ") + QString::number(keyCode);
}

// Strict Base64 in the standard alphabet: length a multiple of 4, padding only at the
// end, no blanks or other characters.
std::optional<QByteArray> strictBase64Decode(const QString &text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    qsizetype padding = 0;
    if (text.endsWith(QLatin1String("==")))
        padding = 2;
    else if (text.endsWith(QLatin1Char('=')))
        padding = 1;
    // At most two "=" are left out of the character check, so a third one, or one in the middle,
    // is refused like any other foreign character.
    const qsizetype body = text.size() - padding;
    for (qsizetype i = 0; i < body; ++i) {
        const QChar c = text.at(i);
        const bool ok = (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                        || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                        || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                        || c == QLatin1Char('+') || c == QLatin1Char('/');
        if (!ok)
            return std::nullopt;
    }
    // Only ASCII is left at this point, so toLatin1 loses nothing.
    const auto result = QByteArray::fromBase64Encoding(text.toLatin1(),
                                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

} // namespace

// Several names share one flag, so "cmd+c" and "command+c" parse to the same combination.
const QList<QPair<QString, quint64>> &modifierTable()
{
    static const QList<QPair<QString, quint64>> table = {
        {QStringLiteral("cmd"), CommandFlag},    {QStringLiteral("command"), CommandFlag},
        {QStringLiteral("ctrl"), ControlFlag},   {QStringLiteral("control"), ControlFlag},
        {QStringLiteral("opt"), OptionFlag},     {QStringLiteral("option"), OptionFlag},
        {QStringLiteral("alt"), OptionFlag},     {QStringLiteral("shift"), ShiftFlag},
    };
    return table;
}

// Row order matters where two names share a code: keyName returns the first row. Putting "enter"
// before "return" would change what editorComponents returns, and keyLabel would lose its
// translated label, since keyDisplayName has an entry only for "return".
const QList<QPair<QString, quint16>> &keyTable()
{
    static const QList<QPair<QString, quint16>> table = {
        {QStringLiteral("a"), 0},         {QStringLiteral("b"), 11},
        {QStringLiteral("c"), 8},         {QStringLiteral("d"), 2},
        {QStringLiteral("e"), 14},        {QStringLiteral("f"), 3},
        {QStringLiteral("g"), 5},         {QStringLiteral("h"), 4},
        {QStringLiteral("i"), 34},        {QStringLiteral("j"), 38},
        {QStringLiteral("k"), 40},        {QStringLiteral("l"), 37},
        {QStringLiteral("m"), 46},        {QStringLiteral("n"), 45},
        {QStringLiteral("o"), 31},        {QStringLiteral("p"), 35},
        {QStringLiteral("q"), 12},        {QStringLiteral("r"), 15},
        {QStringLiteral("s"), 1},         {QStringLiteral("t"), 17},
        {QStringLiteral("u"), 32},        {QStringLiteral("v"), 9},
        {QStringLiteral("w"), 13},        {QStringLiteral("x"), 7},
        {QStringLiteral("y"), 16},        {QStringLiteral("z"), 6},
        {QStringLiteral("0"), 29},        {QStringLiteral("1"), 18},
        {QStringLiteral("2"), 19},        {QStringLiteral("3"), 20},
        {QStringLiteral("4"), 21},        {QStringLiteral("5"), 23},
        {QStringLiteral("6"), 22},        {QStringLiteral("7"), 26},
        {QStringLiteral("8"), 28},        {QStringLiteral("9"), 25},
        {QStringLiteral("return"), 36},   {QStringLiteral("enter"), 36},
        {QStringLiteral("tab"), 48},      {QStringLiteral("space"), 49},
        {QStringLiteral("delete"), 51},   {QStringLiteral("backspace"), 51},
        {QStringLiteral("escape"), 53},   {QStringLiteral("esc"), 53},
        {QStringLiteral("left"), 123},    {QStringLiteral("right"), 124},
        {QStringLiteral("up"), 126},      {QStringLiteral("down"), 125},
        {QStringLiteral("home"), 115},    {QStringLiteral("end"), 119},
        {QStringLiteral("pageup"), 116},  {QStringLiteral("pagedown"), 121},
        {QStringLiteral("f1"), 122},      {QStringLiteral("f2"), 120},
        {QStringLiteral("f3"), 99},       {QStringLiteral("f4"), 118},
        {QStringLiteral("f5"), 96},       {QStringLiteral("f6"), 97},
        {QStringLiteral("f7"), 98},       {QStringLiteral("f8"), 100},
        {QStringLiteral("f9"), 101},      {QStringLiteral("f10"), 109},
        {QStringLiteral("f11"), 103},     {QStringLiteral("f12"), 111},
    };
    return table;
}

// Matches lower-case names exactly; callers in this namespace lower the text first.
std::optional<quint16> keyCodeForName(const QString &name)
{
    const auto it = keyHash().constFind(name);
    if (it == keyHash().constEnd())
        return std::nullopt;
    return *it;
}

std::optional<quint64> modifierFlagForName(const QString &name)
{
    const auto it = modifierHash().constFind(name);
    if (it == modifierHash().constEnd())
        return std::nullopt;
    return *it;
}

// The last part is the key and every part before it must be a modifier, in any order.
// "Cmd+Shift+Z" gives key code 6 with the Command and Shift flags. One unknown name rejects the
// whole combination.
std::optional<ParsedShortcut> parse(const QString &text)
{
    QStringList parts;
    // Empty and blank parts are dropped, so "cmd++c" reads as "cmd+c". The "+" character can
    // therefore not name a key.
    for (const QString &raw : text.toLower().split(QLatin1Char('+'), Qt::SkipEmptyParts)) {
        const QString part = trimmed(raw, isBlankOrTab);
        if (!part.isEmpty())
            parts.append(part);
    }
    if (parts.isEmpty())
        return std::nullopt;

    ParsedShortcut result;
    const QString &key = parts.last();
    // The digits must follow the colon directly: "keycode:36" equals "return", while "keycode: 36"
    // is refused because a blank is not a digit.
    if (key.startsWith(kKeycodePrefix)) {
        const auto code = parseKeycode(key.mid(kKeycodePrefix.size()));
        if (!code)
            return std::nullopt;
        result.keyCode = *code;
    } else {
        const auto code = keyCodeForName(key);
        if (!code)
            return std::nullopt;
        result.keyCode = *code;
    }
    // Does not run for a lone key, which keeps flags at 0. A modifier named twice changes nothing,
    // as the flags are joined with OR.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const auto flag = modifierFlagForName(parts[i]);
        if (!flag)
            return std::nullopt;
        result.flags |= *flag;
    }
    return result;
}

// parseSequence, displayText and editorComponents all split through here, so they agree on the
// pieces: "cmd+c; ;cmd+v" gives "cmd+c" and "cmd+v".
QStringList splitField(const QString &field)
{
    QStringList pieces;
    for (const QString &raw : field.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString piece = trimmed(raw, isBlankTabOrBreak);
        if (!piece.isEmpty())
            pieces.append(piece);
    }
    return pieces;
}

QList<ParsedShortcut> parseSequence(const QString &field)
{
    // A valid macro gives an empty list; its strokes come from decodeMacro instead.
    if (decodeMacro(field))
        return {};
    QList<ParsedShortcut> result;
    for (const QString &piece : splitField(field)) {
        // Unreadable pieces are skipped without a sign to the caller: "cmd+c;foo;cmd+v" gives two
        // combinations, so the result can be shorter than splitField's list.
        if (const auto parsed = parse(piece))
            result.append(*parsed);
    }
    return result;
}

// Only formats the text and does not check it: whatever parse would refuse is still shown.
QString shortcutDisplayText(const QString &text)
{
    // The stored modifier names ("command", "option", ...) are shown as the keys that press
    // them on Linux: Ctrl for Command, Super for Control and Alt for Option.
    static const QHash<QString, QString> modifiers = {
        {QStringLiteral("command"), QStringLiteral("Ctrl")},
        {QStringLiteral("cmd"), QStringLiteral("Ctrl")},
        {QStringLiteral("control"), QStringLiteral("Super")},
        {QStringLiteral("ctrl"), QStringLiteral("Super")},
        {QStringLiteral("option"), QStringLiteral("Alt")},
        {QStringLiteral("opt"), QStringLiteral("Alt")},
        {QStringLiteral("alt"), QStringLiteral("Alt")},
        {QStringLiteral("shift"), QStringLiteral("Shift")},
    };
    QStringList shown;
    // Empty parts are kept here, unlike in parse, so "cmd+" shows "Ctrl+".
    for (const QString &raw : text.split(QLatin1Char('+'))) {
        // The trimmed part serves the lookups, but an unknown name is shown from the raw text with
        // its blanks: "cmd+ foo" becomes "Ctrl+ FOO".
        const QString part = trimmed(raw, isBlankOrTab);
        const QString lower = part.toLower();
        if (const auto it = modifiers.constFind(lower); it != modifiers.constEnd())
            shown.append(*it);
        else if (lower.startsWith(kKeycodePrefix))
            shown.append(QStringLiteral("键码:") + part.mid(kKeycodePrefix.size()));
        else
            shown.append(keyCodeForName(lower) ? keyDisplayName(lower) : raw.toUpper());
    }
    return shown.join(QLatin1Char('+'));
}

QString displayText(const QString &field)
{
    // Must see the field untouched: Base64 is case-sensitive, and the combination path changes
    // case.
    if (const auto strokes = decodeMacro(field))
        return macroDescription(*strokes);
    const QStringList pieces = splitField(field);
    // A field with nothing but separators is shown as it stands: ";" shows ";".
    if (pieces.isEmpty())
        return shortcutDisplayText(field);
    QStringList shown;
    for (const QString &piece : pieces)
        shown.append(shortcutDisplayText(piece));
    return shown.join(QStringLiteral(" → "));
}

std::optional<QString> keyName(quint16 keyCode)
{
    // The first name of a code in table order is the canonical one ("return", not
    // "enter").
    for (const auto &row : keyTable()) {
        if (row.second == keyCode)
            return row.first;
    }
    // Modifier keys such as 55 have no row either. Callers fall back to the number.
    return std::nullopt;
}

QString keyDisplayName(const QString &name)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("return"), QStringLiteral("回车")},
        {QStringLiteral("delete"), QStringLiteral("删除")},
        {QStringLiteral("escape"), QStringLiteral("Esc")},
        {QStringLiteral("space"), QStringLiteral("空格")},
        {QStringLiteral("tab"), QStringLiteral("Tab")},
        {QStringLiteral("left"), QStringLiteral("←")},
        {QStringLiteral("right"), QStringLiteral("→")},
        {QStringLiteral("up"), QStringLiteral("↑")},
        {QStringLiteral("down"), QStringLiteral("↓")},
    };
    const auto it = names.constFind(name);
    if (it != names.constEnd())
        return *it;
    // Names without an entry are upper-cased: "f5" shows "F5" and "pageup" shows "PAGEUP".
    return name.toUpper();
}

std::optional<QString> makeShortcut(bool command, bool control, bool option, bool shift,
                                    const QString &key)
{
    const QString name = key.toLower();
    // Only names in the key table pass, so a "keycode:" text gives none. The key is not trimmed,
    // so " z" gives none as well.
    if (!keyCodeForName(name))
        return std::nullopt;
    // The fixed order gives equal choices equal text: command, shift and "Z" always make
    // "cmd+shift+z".
    QStringList parts;
    if (command)
        parts << QStringLiteral("cmd");
    if (control)
        parts << QStringLiteral("ctrl");
    if (option)
        parts << QStringLiteral("opt");
    if (shift)
        parts << QStringLiteral("shift");
    parts << name;
    const QString text = parts.join(QLatin1Char('+'));
    // Confirms that the text about to be handed out reads back through parse.
    if (!parse(text))
        return std::nullopt;
    return text;
}

// Only the first combination is taken: "cmd+c;cmd+v" gives command and "c". A macro gives none,
// because a part starting with "seq:" is neither a key nor a modifier.
std::optional<EditorComponents> editorComponents(const QString &field)
{
    const QStringList pieces = splitField(field);
    const QString first = pieces.isEmpty() ? field : pieces.first();
    const auto parsed = parse(first);
    if (!parsed)
        return std::nullopt;
    EditorComponents c;
    // Conversion to bool is true for any non-zero result, so the position of the flag's bit does
    // not matter.
    c.command = parsed->flags & CommandFlag;
    c.control = parsed->flags & ControlFlag;
    c.option = parsed->flags & OptionFlag;
    c.shift = parsed->flags & ShiftFlag;
    // Aliases come back canonical: "enter" returns as "return". A code without a name becomes text
    // such as "keycode:200", which parse accepts.
    if (const auto name = keyName(parsed->keyCode))
        c.key = *name;
    else
        c.key = kKeycodePrefix + QString::number(parsed->keyCode);
    return c;
}

// The shortcuts are stored text that parse reads, so they keep the stored modifier names;
// shortcutDisplayText shows "cmd+c" as "Ctrl+C".
const QList<Preset> &presets()
{
    static const QList<Preset> list = {
        {QStringLiteral("copy"), QStringLiteral("复制"), QStringLiteral("cmd+c")},
        {QStringLiteral("paste"), QStringLiteral("粘贴"), QStringLiteral("cmd+v")},
        {QStringLiteral("cut"), QStringLiteral("剪切"), QStringLiteral("cmd+x")},
        {QStringLiteral("undo"), QStringLiteral("撤销"), QStringLiteral("cmd+z")},
        {QStringLiteral("redo"), QStringLiteral("重做"), QStringLiteral("cmd+shift+z")},
        {QStringLiteral("selectAll"), QStringLiteral("全选"), QStringLiteral("cmd+a")},
        {QStringLiteral("save"), QStringLiteral("保存"), QStringLiteral("cmd+s")},
        {QStringLiteral("find"), QStringLiteral("查找"), QStringLiteral("cmd+f")},
        {QStringLiteral("close"), QStringLiteral("关闭"), QStringLiteral("cmd+w")},
        {QStringLiteral("tab"), QStringLiteral("切换"), QStringLiteral("cmd+tab")},
    };
    return list;
}

// Each option's value is a name from the key table, so makeShortcut accepts it. A new option needs
// a row there first.
const QList<KeyGroup> &keyGroups()
{
    static const QList<KeyGroup> groups = [] {
        KeyGroup letters{QStringLiteral("letters"), QStringLiteral("字母"), {}};
        for (char c = 'a'; c <= 'z'; ++c) {
            const QString lower(QLatin1Char{c});
            letters.keys.append({lower, lower.toUpper(), lower});
        }
        KeyGroup numbers{QStringLiteral("numbers"), QStringLiteral("数字"), {}};
        for (char c = '0'; c <= '9'; ++c) {
            const QString digit(QLatin1Char{c});
            numbers.keys.append({digit, digit, digit});
        }
        KeyGroup function{QStringLiteral("function"), QStringLiteral("功能键"), {}};
        for (int n = 1; n <= 12; ++n) {
            const QString value = QStringLiteral("f") + QString::number(n);
            function.keys.append({value, QStringLiteral("F") + QString::number(n), value});
        }
        // An id need not equal its value: "space-short" stands for "space". Shortcut text has to
        // be built from the value.
        KeyGroup special{QStringLiteral("special"), QStringLiteral("其他"), {
            {QStringLiteral("space-short"), QStringLiteral("空格"), QStringLiteral("space")},
            {QStringLiteral("tab"), QStringLiteral("Tab"), QStringLiteral("tab")},
            {QStringLiteral("return"), QStringLiteral("回车"), QStringLiteral("return")},
            {QStringLiteral("delete"), QStringLiteral("删除"), QStringLiteral("delete")},
            {QStringLiteral("escape"), QStringLiteral("Esc"), QStringLiteral("escape")},
            {QStringLiteral("left"), QStringLiteral("←"), QStringLiteral("left")},
            {QStringLiteral("right"), QStringLiteral("→"), QStringLiteral("right")},
            {QStringLiteral("up"), QStringLiteral("↑"), QStringLiteral("up")},
            {QStringLiteral("down"), QStringLiteral("↓"), QStringLiteral("down")},
        }};
        return QList<KeyGroup>{letters, numbers, function, special};
    }();
    return groups;
}

// Strokes of these codes are described by strokeDescription without a modifier prefix.
const QList<quint16> &modifierKeyCodes()
{
    static const QList<quint16> codes = {55, 56, 58, 59, 57, 63, 114};
    return codes;
}

std::optional<QString> encodeMacro(const QList<RecordedKeyStroke> &strokes)
{
    // decodeMacro refuses an empty list too, so no text is made that could not be read back.
    if (strokes.isEmpty())
        return std::nullopt;
    QByteArray b64 = RecordedKeyStroke::encodeList(strokes).toBase64();
    // The URL-safe alphabet leaves no "+" in the text, which would otherwise split it like a
    // combination. With "=" removed as well, four bytes take six characters instead of eight.
    b64.replace('+', '-').replace('/', '_');
    b64.replace("=", "");
    return kMacroPrefix + QString::fromLatin1(b64);
}

std::optional<QList<RecordedKeyStroke>> decodeMacro(const QString &text)
{
    // The text is not trimmed and the case must match, so a leading blank or "SEQ:" means it is
    // not a macro.
    if (!text.startsWith(kMacroPrefix, Qt::CaseSensitive))
        return std::nullopt;
    const QString rest = text.mid(kMacroPrefix.size());
    QString normalised = rest;
    normalised.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    // Restores the padding that encodeMacro removed: six characters get two "=". A length of 4n+1
    // would get three, which strictBase64Decode then refuses.
    while (normalised.size() % 4 != 0)
        normalised.append(QLatin1Char('='));
    auto bytes = strictBase64Decode(normalised);
    if (!bytes)
        bytes = strictBase64Decode(rest);
    if (!bytes)
        return std::nullopt;
    auto strokes = RecordedKeyStroke::decodeList(*bytes);
    // A returned list therefore has at least one stroke.
    if (!strokes || strokes->isEmpty())
        return std::nullopt;
    return strokes;
}

// Uses the same Linux names as shortcutDisplayText. These codes have no row in the key table, so
// without a case here a code shows only its number.
QString modifierKeyLabel(quint16 keyCode)
{
    switch (keyCode) {
    case 55: return QStringLiteral("Ctrl");
    case 56: return QStringLiteral("Shift");
    case 57: return QStringLiteral("CapsLock");
    case 58: return QStringLiteral("Alt");
    case 59: return QStringLiteral("Super");
    case 63: return QStringLiteral("Fn");
    default: return keyLabel(keyCode);
    }
}

QString modifierSymbols(quint64 flags)
{
    // The order is fixed whatever order the keys were pressed in; other flag bits are ignored, and
    // no flags give an empty string.
    QString out;
    // Linux names (Command = Ctrl, Control = Super, Option = Alt), each followed by "+",
    // so that the key name can follow directly: "Ctrl+Shift+Z".
    if (flags & CommandFlag)
        out += QStringLiteral("Ctrl+");
    if (flags & ControlFlag)
        out += QStringLiteral("Super+");
    if (flags & OptionFlag)
        out += QStringLiteral("Alt+");
    if (flags & ShiftFlag)
        out += QStringLiteral("Shift+");
    return out;
}

QString strokeDescription(quint16 keyCode, bool keyDown, quint64 flags)
{
    // A modifier's own stroke omits the flags, so pressing Shift reads "Shift 按下" and not
    // "Shift+Shift 按下". Key code 6 with the Command flag reads "Ctrl+Z 按下".
    QString label = modifierKeyCodes().contains(keyCode) ? modifierKeyLabel(keyCode)
                                                         : modifierSymbols(flags) + keyLabel(keyCode);
    return label + (keyDown ? QStringLiteral(" 按下") : QStringLiteral(" 松开"));
}

// Lists strokes and waits in order, for example "Ctrl+C 按下 → 80ms → Ctrl+C 松开".
QString macroDescription(const QList<RecordedKeyStroke> &strokes)
{
    if (strokes.isEmpty())
        return QStringLiteral("宏未设置");
    QStringList pieces;
    for (qsizetype i = 0; i < strokes.size(); ++i) {
        const RecordedKeyStroke &s = strokes[i];
        // A delay is shown ahead of its own stroke. The first stroke's delay has no stroke before
        // it and is left out, as are zero delays.
        if (i > 0 && s.delayMs != 0) {
            if (s.delayMs < 1000) {
                pieces.append(QString::number(s.delayMs) + QStringLiteral("ms"));
            } else {
                const double seconds = double(s.delayMs) / 1000.0;
                // One decimal below ten seconds and none from there on: 250 shows "250ms", 1500
                // shows "1.5s" and 12000 shows "12s".
                pieces.append(seconds < 10.0 ? QString::asprintf("%.1fs", seconds)
                                             : QString::asprintf("%.0fs", seconds));
            }
        }
        pieces.append(strokeDescription(s.keyCode, s.keyDown, s.flags));
    }
    return pieces.join(QStringLiteral(" → "));
}

} // namespace ShortcutParser
