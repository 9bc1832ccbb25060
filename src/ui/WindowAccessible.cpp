#include "ui/WindowAccessible.h"

#include <QMainWindow>

namespace {

// A window that the program lists and names by its title: not a menu, tooltip or other
// popup, which are read as what they are.
bool isTitledWindow(const QWidget *widget)
{
    const Qt::WindowType type = widget->windowType();
    return widget->isWindow() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet);
}

QAccessibleInterface *windowInterfaceFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    // The classes Qt reads as plain frames, dialogs and panels, with the roles Qt gives
    // them; subclasses that Qt or this program read otherwise are asked for first, by their
    // own class names. A plain widget only while it has no parent: a window, or one not
    // placed yet (its interface may be made before it is, and stays its own).
    if (className == QLatin1String("QMainWindow"))
        return new WindowAccessible(widget, QAccessible::Window);
    if (className == QLatin1String("QDialog"))
        return new WindowAccessible(widget, QAccessible::Dialog);
    if (className == QLatin1String("QWidget") && !widget->parentWidget())
        return new WindowAccessible(widget, QAccessible::Client);
    return nullptr;
}

// The title as the window's frame shows it: "[*]" is the place of the modified mark.
QString titleAsFramed(const QWidget *window)
{
    QString title = window->windowTitle();
    title.replace(QLatin1String("[*][*]"), QLatin1String("\x01"));
    title.replace(QLatin1String("[*]"), window->isWindowModified() ? QStringLiteral("*") : QString());
    title.replace(QChar(0x01), QLatin1String("[*]"));
    return title;
}

} // namespace

WindowAccessible::WindowAccessible(QWidget *window, QAccessible::Role role)
    : QAccessibleWidget(window, role)
{
}

QAccessibleInterface *WindowAccessible::factory(const QString &className, QObject *object)
{
    return windowInterfaceFactory(className, object);
}

void WindowAccessible::announceMinimising(QWidget *window)
{
    // Screen readers hear these as the window's "showing" turning off and on.
    QAccessibleEvent event(window, window->isMinimized() ? QAccessible::ObjectHide : QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&event);
}

QString WindowAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name && isTitledWindow(widget()) && widget()->accessibleName().isEmpty())
        return titleAsFramed(widget());
    return QAccessibleWidget::text(t);
}

QAccessible::State WindowAccessible::state() const
{
    QAccessible::State st = QAccessibleWidget::state();
    if (isTitledWindow(widget()) && widget()->isMinimized()) {
        st.invisible = true;
        st.offscreen = true;
        st.active = false;
        st.focused = false;
    }
    return st;
}

QAccessibleInterface *WindowAccessible::childAt(int x, int y) const
{
    auto *window = qobject_cast<QMainWindow *>(widget());
    if (!window)
        return QAccessibleWidget::childAt(x, y);
    if (!window->isVisible())
        return nullptr;
    // A part that spills past the window's edge is cut there, as it is drawn.
    const QPoint at = window->mapFromGlobal(QPoint(x, y));
    if (!window->rect().contains(at))
        return nullptr;
    // The parts as child() lists them, in the same order.
    for (int i = 0; i < childCount(); ++i) {
        QAccessibleInterface *part = child(i);
        QObject *object = part ? part->object() : nullptr;
        if (!object || !object->isWidgetType())
            continue;
        const auto *partWidget = static_cast<const QWidget *>(object);
        if (!partWidget->isWindow() && !partWidget->isHidden() && partWidget->geometry().contains(at))
            return part;
    }
    return nullptr;
}
