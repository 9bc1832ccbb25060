/*
 * Maps each action type to its display title and its default symbol name through two stateless
 * switches.
 */
#include "settings/ActionTypePresentation.h"

namespace ActionTypePresentation {

QString title(ActionType type)
{
    switch (type) {
    case ActionType::shortcut: return QStringLiteral("快捷键");
    case ActionType::text: return QStringLiteral("快捷输入");
    case ActionType::openApp: return QStringLiteral("快捷打开");
    case ActionType::macShortcut: return QStringLiteral("快捷指令");
    case ActionType::shellScript: return QStringLiteral("Shell 脚本");
    case ActionType::monitor: return QStringLiteral("监视器");
    case ActionType::stickyNote: return QStringLiteral("便签");
    }
    // Reached only by a value that is none of the cases above. With no default case, the compiler
    // can warn when a new type is missing here.
    return QString();
}

// These names can differ from those in the add-action sheet: text is text.bubble.fill here and
// text.bubble there.
QString defaultIconName(ActionType type)
{
    switch (type) {
    case ActionType::shortcut: return QStringLiteral("command");
    case ActionType::text: return QStringLiteral("text.bubble.fill");
    case ActionType::openApp: return QStringLiteral("arrow.up.forward.app");
    case ActionType::macShortcut: return QStringLiteral("wand.and.stars");
    case ActionType::shellScript: return QStringLiteral("terminal.fill");
    case ActionType::monitor: return QStringLiteral("gauge.with.dots.needle.67percent");
    case ActionType::stickyNote: return QStringLiteral("note.text");
    }
    return QString();
}

} // namespace ActionTypePresentation
