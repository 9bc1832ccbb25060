/*
 * Gives scroll area viewports and dialog button rows an accessible interface that keeps Qt's state
 * except for focus.
 */
#include "ui/FocusProxyAccessible.h"

#include <QAbstractScrollArea>

FocusProxyAccessible::FocusProxyAccessible(QWidget *part, QAccessible::Role role)
    : QAccessibleWidget(part, role)
{
}

QAccessibleInterface *FocusProxyAccessible::factory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    // A group, as Qt reads a row of dialog buttons.
    if (className == QLatin1String("QDialogButtonBox"))
        return new FocusProxyAccessible(widget, QAccessible::Grouping);
    // Qt tries each class name up the inheritance chain, so subclasses get here as QWidget too;
    // null leaves them to other factories.
    if (className != QLatin1String("QWidget"))
        return nullptr;
    auto *area = qobject_cast<QAbstractScrollArea *>(widget->parentWidget());
    return area && area->viewport() == widget ? new FocusProxyAccessible(widget, QAccessible::Client) : nullptr;
}

QAccessible::State FocusProxyAccessible::state() const
{
    QAccessible::State st = QAccessibleWidget::state();
    st.focused = false;
    st.focusable = false;
    return st;
}
