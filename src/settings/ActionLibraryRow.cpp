/*
 * Turns an action into what a library row shows or hands on: summary text, tooltip, kind colour,
 * drag text and whether a menu is offered. The functions keep no state and work from their
 * arguments alone. The full summary is built first by kind; the drawn line cuts it down, while the
 * tooltip passes it whole to the excerpt helper. Shell scripts take a detour through a line scan
 * that looks for the first real command.
 */
#include "settings/ActionLibraryRow.h"

#include "actions/ShortcutParser.h"
#include "model/MonitorMetric.h"
#include "settings/DragPayload.h"
#include "ui/TextLines.h"
#include "ui/TooltipText.h"

#include <algorithm>

namespace {

QString trimBlanksAndTabs(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && (s.at(b) == u' ' || s.at(b) == u'\t'))
        ++b;
    while (e > b && (s.at(e - 1) == u' ' || s.at(e - 1) == u'\t'))
        --e;
    return s.mid(b, e - b).toString();
}

} // namespace

QString ActionLibraryRow::subtitle(const ActionItem &action)
{
    switch (action.type) {
    case ActionType::shortcut:
        return ShortcutParser::displayText(action.shortcut.value_or(QString()));
    case ActionType::text:
    case ActionType::stickyNote:
        return action.content.value_or(QString());
    case ActionType::openApp:
        // An open action shows the bundle identifier only when its effective target is an app;
        // other targets show the content.
        if (action.effectiveOpenTarget() == QuickOpenTarget::app)
            return action.bundleIdentifier.value_or(QString());
        return action.content.value_or(QString());
    case ActionType::shellScript:
        return scriptSummary(action.content.value_or(QString()));
    case ActionType::macShortcut:
        return action.workflowName.value_or(QString());
    case ActionType::monitor:
        return MonitorMetric::fromContent(action.content).title();
    }
    return {};
}

QString ActionLibraryRow::subtitleLine(const ActionItem &action)
{
    const QString text = subtitle(action);
    // The bound comes before the scan, so a 5000-character text without a break costs 300 steps
    // and yields its first 300 characters.
    const qsizetype n = std::min(text.size(), maximumSubtitleLineLength);
    for (qsizetype i = 0; i < n; ++i) {
        if (TextLines::isLineBreak(text.at(i)))
            return text.left(i);
    }
    return text.left(n);
}

QString ActionLibraryRow::tooltip(const ActionItem &action)
{
    const QString sub = subtitle(action);
    return TooltipText::excerpt({action.label, sub});
}

QString ActionLibraryRow::scriptSummary(const QString &script)
{
    qsizetype start = 0;
    const qsizetype n = script.size();
    // The scan also runs once for an empty script: start and end are both 0, the line is empty,
    // and the loop breaks to the fallback text.
    while (start <= n) {
        qsizetype end = start;
        while (end < n && !TextLines::isLineBreak(script.at(end)))
            ++end;
        const QString line = trimBlanksAndTabs(QStringView(script).mid(start, end - start));
        if (!line.isEmpty() && !line.startsWith(u'#'))
            return line;
        // The last line has no break after it, so stopping here also keeps script.at(end) below
        // within range. For "#!/bin/sh", CR LF, CR LF, "echo hi", start goes 0, 11, 13 and the
        // result is "echo hi".
        if (end >= n)
            break;
        // CR LF is one break.
        start = end + ((script.at(end) == u'\r' && end + 1 < n && script.at(end + 1) == u'\n') ? 2 : 1);
    }
    return QStringLiteral("Shell 脚本");
}

QColor ActionLibraryRow::typeColour(ActionType type, bool dark)
{
    switch (type) {
    case ActionType::shortcut: return dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
    case ActionType::text: return dark ? QColor(48, 209, 88) : QColor(52, 199, 89);
    case ActionType::openApp: return dark ? QColor(64, 200, 224) : QColor(48, 176, 199);
    case ActionType::macShortcut: return dark ? QColor(191, 90, 242) : QColor(175, 82, 222);
    case ActionType::shellScript: return dark ? QColor(255, 159, 10) : QColor(255, 149, 0);
    case ActionType::monitor: return dark ? QColor(100, 210, 255) : QColor(50, 173, 230);
    case ActionType::stickyNote: return dark ? QColor(255, 214, 10) : QColor(255, 204, 0);
    }
    // A type matching no case gets the light variant of the shortcut blue, whatever `dark` says.
    return QColor(0, 122, 255);
}

QString ActionLibraryRow::dragPayload(const ActionItem &action)
{
    return DragPayload::action(action.id).text();
}

bool ActionLibraryRow::hasContextMenu(const ActionItem &action)
{
    return action.type != ActionType::macShortcut && action.type != ActionType::monitor
           && action.type != ActionType::stickyNote;
}
