#include "ui/ApplicationAccessible.h"

#include "ui/ApplicationFilters.h"
#include "ui/WindowAccessible.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

QAccessibleInterface *applicationFactory(const QString &, QObject *object)
{
    return object && object == QCoreApplication::instance() ? new ApplicationAccessible : nullptr;
}

// Windows the program lists among its children when they show: not its menus and other
// popups (they are listed under what opened them).
bool isListedKind(Qt::WindowType type)
{
    return type != Qt::Popup && type != Qt::Desktop;
}

// Tells screen readers of each of our windows that shows or hides: it is a child of the
// program then, or no longer. Told once the show or hide is done (a window's show event
// comes before the window is on the screen). A window minimised or brought back is told
// as one that stops or starts showing.
class WindowComings : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowStateChange && watched->isWidgetType() && QAccessible::isActive()) {
            auto *widget = static_cast<QWidget *>(watched);
            const auto *change = static_cast<QWindowStateChangeEvent *>(event);
            if (widget->isWindow() && isListedKind(widget->windowType())
                && bool(change->oldState() & Qt::WindowMinimized) != widget->isMinimized())
                WindowAccessible::announceMinimising(widget);
            return false;
        }
        if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && !event->spontaneous()
            && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->isWindow() && isListedKind(widget->windowType()) && QAccessible::isActive()) {
                QPointer<QWidget> window(widget);
                QMetaObject::invokeMethod(
                    this, [window] {
                        if (!window)
                            return;
                        QAccessibleEvent told(window.data(), window->isVisible() ? QAccessible::ObjectCreated
                                                                                : QAccessible::ObjectDestroyed);
                        QAccessible::updateAccessibility(&told);
                    },
                    Qt::QueuedConnection);
            }
        }
        return false;
    }
};

} // namespace

QAccessibleInterface *ApplicationAccessible::factory(const QString &className, QObject *object)
{
    return applicationFactory(className, object);
}

void ApplicationAccessible::announceWindows()
{
    // Once per application object, however often it is asked.
    if (QCoreApplication *application = QCoreApplication::instance();
        application && !ApplicationFilters::has(ApplicationFilter::WindowComings))
        ApplicationFilters::install(ApplicationFilter::WindowComings, new WindowComings(application));
}

QList<QAccessibleInterface *> ApplicationAccessible::shownWindows()
{
    QList<QAccessibleInterface *> shown;
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow *window : windows) {
        if (!isListedKind(window->type()) || !window->isVisible())
            continue;
        if (QAccessibleInterface *root = window->accessibleRoot(); root && root->object())
            shown.append(root);
    }
    return shown;
}

int ApplicationAccessible::childCount() const
{
    return int(shownWindows().size());
}

QAccessibleInterface *ApplicationAccessible::child(int index) const
{
    return shownWindows().value(index);
}

int ApplicationAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child || !child->object())
        return -1;
    const QList<QAccessibleInterface *> shown = shownWindows();
    for (int i = 0; i < shown.size(); ++i)
        if (shown.at(i)->object() == child->object())
            return i;
    return -1;
}
