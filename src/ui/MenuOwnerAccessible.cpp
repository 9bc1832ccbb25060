/*
 * Adds the open menus of a control to its accessibility children. A Kind registered per class name
 * says where the menus are found and, for buttons, how to open them. Child numbers list the
 * widget's own children first and the visible menus after them, and childCount(), child() and
 * indexOfChild() must agree on that order. The menus are looked up afresh on each call, so the
 * numbers change as menus open and close.
 */
#include "ui/MenuOwnerAccessible.h"

#include <QHash>
#include <QMenu>
#include <QPointer>

namespace {

QHash<QString, MenuOwnerAccessible::Kind> &registeredKinds()
{
    static QHash<QString, MenuOwnerAccessible::Kind> kinds;
    return kinds;
}

QAccessibleInterface *menuOwnerFactory(const QString &className, QObject *object)
{
    const auto it = registeredKinds().constFind(className);
    if (it == registeredKinds().cend() || !object || !object->isWidgetType())
        return nullptr;
    return new MenuOwnerAccessible(static_cast<QWidget *>(object), *it);
}

} // namespace

MenuOwnerAccessible::MenuOwnerAccessible(QWidget *owner, const Kind &kind)
    : QAccessibleWidget(owner, kind.role), m_kind(kind)
{
}

void MenuOwnerAccessible::registerClass(const char *className, Kind kind)
{
    registeredKinds().insert(QString::fromLatin1(className), std::move(kind));
}

QAccessibleInterface *MenuOwnerAccessible::factory(const QString &className, QObject *object)
{
    return menuOwnerFactory(className, object);
}

MenuOwnerAccessible::Kind MenuOwnerAccessible::contextMenusOfOwner()
{
    Kind kind;
    kind.menus = [](QWidget *owner) { return owner->findChildren<QMenu *>(Qt::FindDirectChildrenOnly); };
    return kind;
}

QList<QMenu *> MenuOwnerAccessible::shownMenus() const
{
    QList<QMenu *> shown;
    if (!m_kind.menus || !widget())
        return shown;
    // The list can hold a null, as when a button has no menu set; it is dropped here, which the
    // other methods rely on.
    for (QMenu *menu : m_kind.menus(widget()))
        if (menu && menu->isVisible())
            shown.append(menu);
    return shown;
}

int MenuOwnerAccessible::childCount() const
{
    return QAccessibleWidget::childCount() + int(shownMenus().size());
}

QAccessibleInterface *MenuOwnerAccessible::child(int index) const
{
    const int own = QAccessibleWidget::childCount();
    if (index < own)
        return QAccessibleWidget::child(index);
    // With 2 own children and 1 open menu, index 2 gives the menu and index 3 gives null.
    const QList<QMenu *> menus = shownMenus();
    return index - own < menus.size() ? QAccessible::queryAccessibleInterface(menus.at(index - own)) : nullptr;
}

int MenuOwnerAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (child && child->object()) {
        // An object that is no menu casts to null, which shownMenus() never holds, so it falls
        // through to the base class.
        const int at = int(shownMenus().indexOf(qobject_cast<QMenu *>(child->object())));
        if (at >= 0)
            return QAccessibleWidget::childCount() + at;
    }
    return QAccessibleWidget::indexOfChild(child);
}

QAccessible::State MenuOwnerAccessible::state() const
{
    QAccessible::State st = QAccessibleWidget::state();
    if (m_kind.openMenu) {
        st.hasPopup = true;
        st.expanded = !shownMenus().isEmpty();
    }
    return st;
}

QStringList MenuOwnerAccessible::actionNames() const
{
    QStringList names = QAccessibleWidget::actionNames();
    if (m_kind.openMenu && widget()->isEnabled())
        names << showMenuAction() << pressAction();
    return names;
}

void MenuOwnerAccessible::doAction(const QString &action)
{
    if (m_kind.openMenu && widget()->isEnabled() && (action == showMenuAction() || action == pressAction())) {
        // A menu runs its own event loop: open it once this call has returned.
        QPointer<QWidget> owner(widget());
        // The function is copied because this interface may be gone by the time the queued call
        // runs.
        auto open = m_kind.openMenu;
        QMetaObject::invokeMethod(
            owner, [owner, open] {
                if (owner)
                    open(owner);
            },
            Qt::QueuedConnection);
        return;
    }
    QAccessibleWidget::doAction(action);
}
