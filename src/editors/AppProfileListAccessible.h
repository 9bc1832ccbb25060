#pragma once
// What a screen reader finds in the profile column's list: one list item per row, named
// by its profile ("全局" or the application's name; the description says whether the
// application's own configuration is on), marked selected while its profile is the one
// being edited; under each application row its switch, a check box "启用配置" whose state is
// the profile's and which turns when pressed; and under a row, while it is open, the menu
// opened on it. The list's extents are the part of it that the area around it shows; a
// row out of that is neither visible nor on the screen. A long name reads as the row draws
// it, cut with "…". Rows are known by their profile, so that a row keeps its interface
// while others come and go.
#include <QAccessibleWidget>
#include <QHash>

#include "model/ProfileSelection.h"

class AppProfileListView;

class AppProfileListAccessible : public QAccessibleWidget
{
public:
    explicit AppProfileListAccessible(AppProfileListView *view);
    ~AppProfileListAccessible() override;

    // The factory by which lists of AppProfileListView read as this. Installed with the
    // program's other interfaces at start-up (app/AccessibilityWiring).
    static QAccessibleInterface *factory(const QString &className, QObject *object);

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    // The part of the list that the area around it shows (the list is as tall as its
    // rows), in global coordinates.
    QRect rect() const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    // The current row while the list has the focus, as the library list answers.
    QAccessibleInterface *focusChild() const override;

    // The interfaces of a row and of its switch (the same one each time while the row is there).
    QAccessibleInterface *rowInterface(const ProfileSelection &profile) const;
    QAccessibleInterface *switchInterface(const ProfileSelection &profile) const;

private:
    AppProfileListView *view() const;
    // Tells screen readers that the switch of the profile's row turned.
    void announceSwitch(const ProfileSelection &profile) const;
    // Lets go of the interfaces of rows that are gone.
    void forgetGoneRows();

    mutable QHash<ProfileSelection, QAccessible::Id> m_rows;
    mutable QHash<ProfileSelection, QAccessible::Id> m_switches;
    QList<QMetaObject::Connection> m_connections;
};
