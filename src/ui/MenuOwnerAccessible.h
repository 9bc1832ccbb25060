#pragma once
// What a screen reader sees of a control that opens a menu: the control, and under it the
// menu it opened. A menu pops up as a window of its own that the program's accessibility
// tree does not list, so without this an open menu and its items are in no tree that a
// screen reader walks. A class is registered once, by its Q_OBJECT class name, before any
// widget of it exists: at start-up, where the program installs its interfaces
// (app/AccessibilityWiring).
#include <QAccessibleWidget>
#include <QList>

#include <functional>

class QMenu;

class MenuOwnerAccessible : public QAccessibleWidget
{
public:
    struct Kind
    {
        QAccessible::Role role = QAccessible::Client;
        // The menus to list under the control now (hidden ones are left out).
        std::function<QList<QMenu *>(QWidget *owner)> menus;
        // A button that opens its menu: says it has one and opens it when asked. Empty
        // for a control whose menu comes from its context menu.
        std::function<void(QWidget *owner)> openMenu;
    };

    MenuOwnerAccessible(QWidget *owner, const Kind &kind);

    // Widgets whose most derived registered class is className read as kind (through factory).
    static void registerClass(const char *className, Kind kind);
    static QAccessibleInterface *factory(const QString &className, QObject *object);
    // A kind for a control whose context menus have the control as their parent.
    static Kind contextMenusOfOwner();
    // A kind for a button that opens its own menu (a QPushButton or QToolButton with one):
    // a menu button with that menu under it.
    template <class Button>
    static Kind buttonWithMenu()
    {
        Kind kind;
        kind.role = QAccessible::ButtonMenu;
        kind.menus = [](QWidget *owner) { return QList<QMenu *>{static_cast<Button *>(owner)->menu()}; };
        kind.openMenu = [](QWidget *owner) { static_cast<Button *>(owner)->showMenu(); };
        return kind;
    }

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &action) override;

private:
    QList<QMenu *> shownMenus() const;

    Kind m_kind;
};
