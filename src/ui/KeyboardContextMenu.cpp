#include "ui/KeyboardContextMenu.h"

#include "ui/ApplicationFilters.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWidget>

namespace {

class ShiftF10Filter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        if (!KeyboardContextMenu::isMenuRequest(*static_cast<QKeyEvent *>(event)))
            return false;
        // A key press travels up from the focused control; the menu belongs to that one.
        QWidget *focus = QApplication::focusWidget();
        if (!focus || watched != focus)
            return false;
        KeyboardContextMenu::openFor(focus);
        return true;
    }
};

} // namespace

bool KeyboardContextMenu::isMenuRequest(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    return event.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier;
}

bool KeyboardContextMenu::openFor(QWidget *widget)
{
    if (!widget || widget->contextMenuPolicy() == Qt::NoContextMenu)
        return false;
    // Where the control's own keyboard point is (a text's cursor, a list's current row);
    // a point outside the control falls back to its middle.
    QPoint at = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    if (!widget->rect().contains(at))
        at = widget->rect().center();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, widget->mapToGlobal(at), QApplication::keyboardModifiers());
    QApplication::sendEvent(widget, &menu);
    return menu.isAccepted();
}

void KeyboardContextMenu::installForApplication()
{
    if (qApp && !ApplicationFilters::has(ApplicationFilter::ShiftF10))
        ApplicationFilters::install(ApplicationFilter::ShiftF10, new ShiftF10Filter(qApp));
}
