/*
 * Gives the viewport widget of a scroll area its own accessible interface, which takes Qt's state
 * for a widget and clears the two focus flags.
 */
#include "ui/ViewportAccessible.h"

#include <QAbstractScrollArea>

namespace {

QAccessibleInterface *viewportInterfaceFactory(const QString &className, QObject *object)
{
    if (className != QLatin1String("QWidget") || !object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    auto *area = qobject_cast<QAbstractScrollArea *>(widget->parentWidget());
    // The parent check alone is not enough: other children of the area, such as its scroll bars'
    // containers, get null and are left to Qt's other factories.
    return area && area->viewport() == widget ? new ViewportAccessible(widget) : nullptr;
}

} // namespace

ViewportAccessible::ViewportAccessible(QWidget *viewport)
    : QAccessibleWidget(viewport, QAccessible::Client)
{
}

QAccessibleInterface *ViewportAccessible::factory(const QString &className, QObject *object)
{
    return viewportInterfaceFactory(className, object);
}

QAccessible::State ViewportAccessible::state() const
{
    QAccessible::State st = QAccessibleWidget::state();
    st.focused = false;
    st.focusable = false;
    return st;
}
