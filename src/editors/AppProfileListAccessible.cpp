/*
 * Builds the accessibility tree of the profile list on demand and answers from the model and the
 * view at the moment of asking. The list hands out rows, and a row hands out its switch and its
 * open menu; the way back to a parent goes through the list's cache, so both directions meet the
 * same objects. Qt's registry owns those objects, while the list keeps their ids by profile and
 * deletes them when a removal or a reset leaves a profile without a row. Actions go to the view's
 * methods, and a switch that turned comes back as a signal to be announced.
 */
#include "editors/AppProfileListAccessible.h"

#include "editors/AppProfileListModel.h"
#include "editors/AppProfileListView.h"
#include "ui/ListViewAccessible.h"

#include <QMenu>
#include <QPointer>
#include <QWindow>

namespace {

// What a row and its switch share: the list they are in and the profile they show.
class ProfileRowPart : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    ProfileRowPart(AppProfileListView *view, const ProfileSelection &profile)
        : m_view(view), m_profile(profile)
    {
    }

    // Looked up afresh at each call, so the answer follows rows that move: when the profile at row
    // 2 is removed, the one at row 3 answers 2 from then on. It is -1 once the view or the profile
    // is gone, and isValid() rests on that.
    int row() const { return m_view ? m_view->listModel()->rowOf(m_profile) : -1; }
    bool isValid() const override { return row() >= 0; }
    // Rows and switches are drawn by the view and have no QObject of their own.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        // The handle is null as long as the top-level widget has no native window.
        return m_view && m_view->window() ? m_view->window()->windowHandle() : nullptr;
    }
    void setText(QAccessible::Text, const QString &) override {}
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast moves the pointer to the action base, which is not the first base of the class.
        // A plain this passed as void * would be read by the caller as the wrong type.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

protected:
    QRect onScreen(AppProfileListView::Part part) const
    {
        const int r = row();
        if (!m_view || r < 0)
            return {};
        const QRect local = m_view->partRect(r, part);
        // Only the corner is mapped, since the size stays the same on the screen. An empty part
        // gives an empty rectangle and does not gain a position.
        return local.isEmpty() ? QRect() : QRect(m_view->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    // Shown when some of the row lies in what the area around the list shows.
    bool shown(AppProfileListView::Part part) const
    {
        const int r = row();
        return m_view && r >= 0 && m_view->viewport()->visibleRegion().intersects(m_view->partRect(r, part));
    }
    QAccessibleInterface *list() const { return QAccessible::queryAccessibleInterface(m_view.data()); }
    // The cast holds only while the factory below supplies the view's interface, so it must be
    // installed before a row is asked for its parent or its children.
    AppProfileListAccessible *listInterface() const { return static_cast<AppProfileListAccessible *>(list()); }

    // Turns null when the view is destroyed. A part may still be asked after that, so the methods
    // test this pointer or isValid() before they use the view.
    QPointer<AppProfileListView> m_view;
    ProfileSelection m_profile;
};

class ProfileSwitchInterface : public ProfileRowPart
{
public:
    using ProfileRowPart::ProfileRowPart;

    QAccessibleInterface *parent() const override
    {
        // Goes through the list's cache, so the parent is the same object that the list returns as
        // its child. The row is made here if nothing asked for it before.
        return m_view ? listInterface()->rowInterface(m_profile) : nullptr;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? QStringLiteral("启用配置") : QString();
    }
    QRect rect() const override { return onScreen(AppProfileListView::Part::configSwitch); }
    QAccessible::Role role() const override { return QAccessible::CheckBox; }
    QAccessible::State state() const override
    {
        QAccessible::State st;
        st.checkable = true;
        // The validity test must come first: for a gone profile row() is -1, and
        // configEnabledAt(-1) answers true, which would read as a checked switch.
        st.checked = isValid() && m_view->listModel()->configEnabledAt(row());
        st.invisible = !shown(AppProfileListView::Part::configSwitch);
        st.offscreen = st.invisible;
        return st;
    }
    QStringList actionNames() const override { return {toggleAction(), pressAction()}; }
    void doAction(const QString &action) override
    {
        // Both names lead to the same step. The view asks the owner for the change, so the checked
        // state follows only once the model shows the new value.
        if (isValid() && (action == toggleAction() || action == pressAction()))
            m_view->toggleConfig(row());
    }
};

class ProfileRowInterface : public ProfileRowPart
{
public:
    using ProfileRowPart::ProfileRowPart;

    QAccessibleInterface *parent() const override { return list(); }
    QMenu *openMenu() const
    {
        // The menu counts only while it is on the screen and was opened for this profile. The view
        // remembers one menu at a time, so at most one row has it as a child.
        QMenu *menu = m_view ? m_view->openContextMenu() : nullptr;
        return menu && menu->isVisible() && m_view->openContextMenuProfile() == m_profile ? menu : nullptr;
    }
    // Worked out at each call, as the menu comes and goes. The switch is before the menu: an
    // application row has 1 child, and 2 while its menu is open, with the menu at index 1. The
    // global row has no switch, and its empty menu is deleted before it could open, so it has no
    // children.
    QList<QAccessibleInterface *> children() const
    {
        QList<QAccessibleInterface *> out;
        if (!isValid())
            return out;
        if (m_profile.isApp())
            out << listInterface()->switchInterface(m_profile);
        if (QMenu *menu = openMenu())
            out << QAccessible::queryAccessibleInterface(menu);
        return out;
    }
    int childCount() const override { return int(children().size()); }
    // An index out of range, a negative one included, gives null through value().
    QAccessibleInterface *child(int index) const override { return children().value(index); }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Comparing pointers is enough, because the cache returns the same switch for a profile
        // each time. The const_cast only fits the element type of the list.
        return int(children().indexOf(const_cast<QAccessibleInterface *>(child)));
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (QAccessibleInterface *child : children())
            if (child->rect().contains(x, y))
                return child;
        return nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const QModelIndex index = m_view->listModel()->index(row());
        switch (t) {
        // As the row draws it: a long name cut with "…".
        case QAccessible::Name: return m_view->shownTitle(row());
        case QAccessible::Description: return index.data(Qt::AccessibleDescriptionRole).toString();
        default: return {};
        }
    }
    QRect rect() const override { return onScreen(AppProfileListView::Part::row); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State st;
        if (!isValid())
            return st;
        const int r = row();
        st.selectable = true;
        st.focusable = true;
        // Selected means being edited, while focused means current in a list that has the
        // keyboard. Moving with the arrow keys changes the second and not the first, so the two
        // can be on different rows.
        st.selected = m_view->listModel()->editedProfile() == m_profile;
        st.focused = m_view->hasFocus() && m_view->currentIndex().row() == r;
        st.invisible = !shown(AppProfileListView::Part::row);
        st.offscreen = st.invisible;
        st.hasPopup = true;
        return st;
    }
    QStringList actionNames() const override
    {
        QStringList names{pressAction(), setFocusAction()};
        // The view's menu for the global row has no entries, so only application rows offer the
        // action.
        if (m_profile.isApp())
            names << showMenuAction();
        return names;
    }
    void doAction(const QString &action) override
    {
        if (!isValid())
            return;
        const int r = row();
        if (action == pressAction()) {
            m_view->selectRow(r);
        } else if (action == setFocusAction()) {
            // The row is made current first, so that the list already has a current row when its
            // focus handler runs.
            m_view->setCurrentIndex(m_view->listModel()->index(r));
            m_view->setFocus(Qt::OtherFocusReason);
        } else if (action == showMenuAction()) {
            // A menu opens once this call has returned.
            QPointer<AppProfileListView> view = m_view;
            // Between the queuing and the call the view may be destroyed, so the guarded pointer
            // is tested again when the call runs.
            QMetaObject::invokeMethod(
                view, [view, r] {
                    if (view)
                        view->showContextMenu(r);
                },
                Qt::QueuedConnection);
        }
    }
};

// Null tells Qt that this factory does not know the object, and another one may answer. The tests
// come before the static_cast, which checks nothing itself.
QAccessibleInterface *profileListFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("AppProfileListView") && object && object->isWidgetType())
        return new AppProfileListAccessible(static_cast<AppProfileListView *>(object));
    return nullptr;
}

} // namespace

AppProfileListAccessible::AppProfileListAccessible(AppProfileListView *view)
    : QAccessibleWidget(view, QAccessible::List)
{
    AppProfileListModel *model = view->listModel();
    const auto forget = [this] { forgetGoneRows(); };
    // The view is the context of the connections because this class is no QObject. The lambdas
    // hold a bare this, so the connections are kept for the destructor to cut. Inserted rows need
    // no handler: their interfaces are made when first asked for.
    m_connections << QObject::connect(model, &QAbstractItemModel::rowsRemoved, view, forget)
                  << QObject::connect(model, &QAbstractItemModel::modelReset, view, forget)
                  << QObject::connect(view, &AppProfileListView::configSwitchTurned, view,
                                      [this](const ProfileSelection &profile) { announceSwitch(profile); });
}

void AppProfileListAccessible::announceSwitch(const ProfileSelection &profile) const
{
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    // In this event a set bit means that the state changed, not that it is now on, so it is true
    // for a switch turned off as well. The new value is read from the switch's state().
    changed.checked = true;
    QAccessibleStateChangeEvent event(switchInterface(profile), changed);
    QAccessible::updateAccessibility(&event);
}

AppProfileListAccessible::~AppProfileListAccessible()
{
    // Cut before anything is freed: the view and the model may live on, and their signals would
    // otherwise call into a destroyed object.
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        QObject::disconnect(c);
    // Deleting by id frees the interface and drops its entry in Qt's registry together.
    for (const auto *ids : {&m_rows, &m_switches})
        for (QAccessible::Id id : *ids)
            QAccessible::deleteAccessibleInterface(id);
}

QAccessibleInterface *AppProfileListAccessible::factory(const QString &className, QObject *object)
{
    return profileListFactory(className, object);
}

AppProfileListView *AppProfileListAccessible::view() const
{
    return static_cast<AppProfileListView *>(widget());
}

// Relies on the model having rebuilt its row table before it reports a removal or a reset. With
// profiles A, B and C, once B goes its rowOf() is -1 and its row and switch are deleted, while C
// keeps its interfaces and answers row 2 instead of 3.
void AppProfileListAccessible::forgetGoneRows()
{
    AppProfileListModel *model = view()->listModel();
    for (auto *ids : {&m_rows, &m_switches}) {
        for (auto it = ids->begin(); it != ids->end();) {
            if (model->rowOf(it.key()) < 0) {
                QAccessible::deleteAccessibleInterface(it.value());
                // The iterator returned by erase() is already the next entry, so only the other
                // branch steps forward.
                it = ids->erase(it);
            } else {
                ++it;
            }
        }
    }
}

// A profile not in the table yields id 0, which counts as none. An id that the registry no longer
// knows falls through too, and the new id replaces it. Registering hands the object over to Qt's
// registry, so it must not be deleted directly.
QAccessibleInterface *AppProfileListAccessible::rowInterface(const ProfileSelection &profile) const
{
    if (const QAccessible::Id id = m_rows.value(profile))
        if (QAccessibleInterface *known = QAccessible::accessibleInterface(id))
            return known;
    auto *row = new ProfileRowInterface(view(), profile);
    m_rows.insert(profile, QAccessible::registerAccessibleInterface(row));
    return row;
}

// Works as rowInterface() does but with a table of its own, since a row and its switch have the
// same profile as their key.
QAccessibleInterface *AppProfileListAccessible::switchInterface(const ProfileSelection &profile) const
{
    if (const QAccessible::Id id = m_switches.value(profile))
        if (QAccessibleInterface *known = QAccessible::accessibleInterface(id))
            return known;
    auto *control = new ProfileSwitchInterface(view(), profile);
    m_switches.insert(profile, QAccessible::registerAccessibleInterface(control));
    return control;
}

int AppProfileListAccessible::childCount() const
{
    return view()->listModel()->rowCount();
}

QAccessibleInterface *AppProfileListAccessible::child(int index) const
{
    // Without this test a wrong index would pass for the global row, because selectionAt() gives
    // the default profile for a row out of range.
    if (index < 0 || index >= childCount())
        return nullptr;
    return rowInterface(view()->listModel()->selectionAt(index));
}

QAccessibleInterface *AppProfileListAccessible::focusChild() const
{
    const QModelIndex current = view()->currentIndex();
    // A current row alone is not enough: it stays set after the focus has left the list, and then
    // the base class answers.
    if (view()->hasFocus() && current.isValid())
        return child(current.row());
    return QAccessibleWidget::focusChild();
}

int AppProfileListAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    // The cast turns away menus and switches, and the parent test turns away rows of another list.
    // A row whose profile is gone answers -1 by itself.
    const auto *row = dynamic_cast<const ProfileRowInterface *>(child);
    return row && row->parent() == this ? row->row() : -1;
}

QRect AppProfileListAccessible::rect() const
{
    return ListViewAccessible::shownExtent(view());
}

QAccessibleInterface *AppProfileListAccessible::childAt(int x, int y) const
{
    // The viewport can reach beyond what is shown, and a point out there would still map to a row.
    // The point is therefore tested in global coordinates before it is turned into the viewport's
    // own for indexAt().
    if (!ListViewAccessible::shownExtent(view()->viewport()).contains(x, y))
        return nullptr;
    const QPoint local = view()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = view()->indexAt(local);
    return index.isValid() ? child(index.row()) : nullptr;
}
