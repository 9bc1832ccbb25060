#include "ui/WindowAccessible.h"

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
    if (!isTitledWindow(widget))
        return nullptr;
    // Only the classes whose windows Qt reads as plain frames and dialogs; subclasses that
    // Qt or this program read otherwise are asked for first, by their own class names.
    if (className == QLatin1String("QMainWindow") || className == QLatin1String("QWidget"))
        return new WindowAccessible(widget, QAccessible::Window);
    if (className == QLatin1String("QDialog"))
        return new WindowAccessible(widget, QAccessible::Dialog);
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

void WindowAccessible::registerFactory()
{
    QAccessible::installFactory(windowInterfaceFactory);
}

void WindowAccessible::announceMinimising(QWidget *window)
{
    // Screen readers hear these as the window's "showing" turning off and on.
    QAccessibleEvent event(window, window->isMinimized() ? QAccessible::ObjectHide : QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&event);
}

QString WindowAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
        return titleAsFramed(widget());
    return QAccessibleWidget::text(t);
}

QAccessible::State WindowAccessible::state() const
{
    QAccessible::State st = QAccessibleWidget::state();
    if (widget()->isMinimized()) {
        st.invisible = true;
        st.offscreen = true;
        st.active = false;
        st.focused = false;
    }
    return st;
}
