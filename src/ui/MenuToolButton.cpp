#include "ui/MenuToolButton.h"

#include "ui/MenuOwnerAccessible.h"

namespace {

// Before any button exists: setting a name asks for the button's interface, which is kept.
const bool menuToolButtonRegistered =
    MenuOwnerAccessible::registerClass("MenuToolButton", MenuOwnerAccessible::buttonWithMenu<QToolButton>());

} // namespace

MenuToolButton::MenuToolButton(QWidget *parent) : QToolButton(parent)
{
    Q_UNUSED(menuToolButtonRegistered);
}
