#pragma once
// How a stored shortcut text reads on a Linux keyboard. The stored text keeps its portable
// names ("cmd+shift+z"); what the user reads names the keys as Linux does: Command is Ctrl,
// Control is Super, Option is Alt ("Ctrl+Shift+Z"). Macros read stroke by stroke with the
// same names and the recorded pauses.
#include <QList>
#include <QString>

#include "actions/RecordedKeyStroke.h"

namespace ShortcutLinuxText {

// The label of one modifier button: "Ctrl", "Super", "Alt" or "Shift" for the stored
// flag bits of Command, Control, Option and Shift.
QString modifierName(quint64 flag);
// One combination ("Ctrl+Shift+Z"), or the piece as typed when it does not parse.
QString combinationText(const QString &piece);
// A whole field: a macro's description, else its combinations joined by " → ".
QString displayText(const QString &field);
// The strokes of a macro, joined by " → " with the pauses between them; "宏未设置" for none.
QString macroDescription(const QList<RecordedKeyStroke> &strokes);

} // namespace ShortcutLinuxText
