/*
 * Turns stored shortcut text into the text a user reads. displayText is the entry for a whole
 * field: it tries the field as a macro first and otherwise splits it into combinations. Both ways
 * end in the same private helpers, so a key has the same name in a macro and in a combination.
 */
#include "editors/ShortcutLinuxText.h"

#include "actions/ShortcutParser.h"
#include "platform/ModifierFlags.h"

#include <QStringList>

namespace ShortcutLinuxText {

namespace {

// A key without a known name still gets a readable label: its number after "键码".
QString keyText(quint16 keyCode)
{
    if (const auto name = ShortcutParser::keyName(keyCode))
        return ShortcutParser::keyDisplayName(*name);
    return QStringLiteral("键码 ") + QString::number(keyCode);
}

QString modifierKeyText(quint16 keyCode)
{
    // The stored key codes of the modifier keys themselves.
    switch (keyCode) {
    case 55: return QStringLiteral("Ctrl");
    case 56: return QStringLiteral("Shift");
    case 57: return QStringLiteral("Caps Lock");
    case 58: return QStringLiteral("Alt");
    case 59: return QStringLiteral("Super");
    case 63: return QStringLiteral("Fn");
    // A code without a case here falls back to the general key name, so no stroke is left without
    // a label.
    default: return keyText(keyCode);
    }
}

QString combination(quint64 flags, quint16 keyCode)
{
    QStringList parts = ModifierFlags::linuxNames(flags);
    parts << keyText(keyCode);
    return parts.join(QLatin1Char('+'));
}

} // namespace

QString modifierName(quint64 flag)
{
    return ModifierFlags::linuxName(flag);
}

QString combinationText(const QString &piece)
{
    // Text that does not parse is shown trimmed rather than dropped, so the user still sees what
    // the field holds.
    if (const auto parsed = ShortcutParser::parse(piece))
        return combination(parsed->flags, parsed->keyCode);
    return piece.trimmed();
}

QString displayText(const QString &field)
{
    // Tried before splitting, so that an encoded macro is not taken apart as a list of
    // combinations.
    if (const auto strokes = ShortcutParser::decodeMacro(field))
        return macroDescription(*strokes);
    const QStringList pieces = ShortcutParser::splitField(field);
    // With no pieces to show, the field itself is returned without its outer spaces.
    if (pieces.isEmpty())
        return field.trimmed();
    QStringList shown;
    for (const QString &piece : pieces)
        shown << combinationText(piece);
    return shown.join(QStringLiteral(" → "));
}

QString macroDescription(const QList<RecordedKeyStroke> &strokes)
{
    if (strokes.isEmpty())
        return QStringLiteral("宏未设置");
    QStringList pieces;
    for (qsizetype i = 0; i < strokes.size(); ++i) {
        const RecordedKeyStroke &s = strokes[i];
        // The pause before the first stroke is left out, as is a pause of zero. Others come before
        // their stroke: 250 gives "250ms", 1500 gives "1.5s" and 12400 gives "12s".
        if (i > 0 && s.delayMs != 0) {
            if (s.delayMs < 1000) {
                pieces << QString::number(s.delayMs) + QStringLiteral("ms");
            } else {
                const double seconds = double(s.delayMs) / 1000.0;
                pieces << (seconds < 10.0 ? QString::asprintf("%.1fs", seconds)
                                          : QString::asprintf("%.0fs", seconds));
            }
        }
        // A stroke of a modifier key shows that key alone. Its recorded flags are left out, as
        // they could name the same key a second time.
        const QString label = ShortcutParser::modifierKeyCodes().contains(s.keyCode)
                                  ? modifierKeyText(s.keyCode)
                                  : combination(s.flags, s.keyCode);
        pieces << label + (s.keyDown ? QStringLiteral(" 按下") : QStringLiteral(" 松开"));
    }
    return pieces.join(QStringLiteral(" → "));
}

} // namespace ShortcutLinuxText
