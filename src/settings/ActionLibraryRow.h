#pragma once
// What one row of the action library shows for an action: its summary line, the colour
// of its kind and its drag payload. The row itself is drawn by ActionLibraryRowDelegate;
// these pieces are shared with tooltips, accessibility and tests.
#include "model/ActionItem.h"
#include "model/ActionType.h"

#include <QColor>
#include <QString>

class ActionLibraryRow
{
public:
    // The one-line summary under the label (a line break cuts it to its first line).
    static QString subtitle(const ActionItem &action);
    // The subtitle as it is drawn: the first line only, and no more of it than a row can
    // show (a line of megabytes is never measured whole).
    static QString subtitleLine(const ActionItem &action);
    static constexpr qsizetype maximumSubtitleLineLength = 300;
    // The row's tooltip: the label and the subtitle's first few lines (TooltipText).
    static QString tooltip(const ActionItem &action);
    // The first line of a script that is neither blank nor a comment; "Shell 脚本" when none.
    static QString scriptSummary(const QString &script);
    // The tint of a kind's symbol (the desktop's named colours, light or dark variant).
    static QColor typeColour(ActionType type, bool dark);
    // The drag text of the row: the action's id in upper-case UUID form.
    static QString dragPayload(const ActionItem &action);
    // Whether the row offers a context menu (Apple Shortcuts, monitors and notes do not).
    static bool hasContextMenu(const ActionItem &action);

    // Measures of the row, in device-independent pixels.
    static constexpr int leadingPadding = 6;
    static constexpr int extraTrailingPadding = 6;
    static constexpr int verticalPadding = 4;
    static constexpr int iconWidth = 20;
    static constexpr int iconTitleSpacing = 10;
    static constexpr int buttonSize = 24;
    static constexpr int buttonSpacing = 8;
    static constexpr int cornerRadius = 6;
    static constexpr int titlePointSize = 12;
    static constexpr int subtitlePointSize = 11;
    static constexpr int titleSubtitleSpacing = 2;
};
