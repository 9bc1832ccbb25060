#include "ui/MenuToolButton.h"

#include "ui/MenuOwnerAccessible.h"

namespace {

MenuOwnerAccessible::Kind menuButtonKind()
{
    MenuOwnerAccessible::Kind kind;
    kind.role = QAccessible::ButtonMenu;
    kind.menus = [](QWidget *owner) { return QList<QMenu *>{static_cast<QToolButton *>(owner)->menu()}; };
    kind.openMenu = [](QWidget *owner) { static_cast<QToolButton *>(owner)->showMenu(); };
    return kind;
}

// Before any button exists: setting a name asks for the button's interface, which is kept.
const bool menuToolButtonRegistered = MenuOwnerAccessible::registerClass("MenuToolButton", menuButtonKind());

} // namespace

MenuToolButton::MenuToolButton(QWidget *parent) : QToolButton(parent)
{
    Q_UNUSED(menuToolButtonRegistered);
}
