/*
 * Marks single actions as destructive with a dynamic property and turns their text red when the
 * menu prepares an item's style option, so an ordinary QAction is enough and the style still does
 * the drawing.
 */
#include "editor/WheelEditorMenu.h"

#include <QAction>
#include <QStyleOptionMenuItem>

namespace {
constexpr const char *destructiveProperty = "kestavonDestructive";
}

void WheelEditorMenu::markDestructive(QAction *action)
{
    action->setProperty(destructiveProperty, true);
}

bool WheelEditorMenu::isDestructive(const QAction *action)
{
    // An unmarked action has no such property, and the invalid variant reads as false.
    return action && action->property(destructiveProperty).toBool();
}

QColor WheelEditorMenu::destructiveColor()
{
    return QColor(0xE0, 0x1B, 0x24);
}

void WheelEditorMenu::initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const
{
    // Must run first: it fills the option, palette included, and would overwrite the red.
    QMenu::initStyleOption(option, action);
    if (!isDestructive(action))
        return;
    const QColor red = destructiveColor();
    option->palette.setColor(QPalette::Text, red);
    option->palette.setColor(QPalette::WindowText, red);
    option->palette.setColor(QPalette::ButtonText, red);
    option->palette.setColor(QPalette::HighlightedText, red.lighter(160));
}
