/*
 * Gives QToolButton its own class name and adds no behaviour.
 */
#include "ui/MenuToolButton.h"

MenuToolButton::MenuToolButton(QWidget *parent) : QToolButton(parent)
{
}
