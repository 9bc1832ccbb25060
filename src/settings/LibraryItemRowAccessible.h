#pragma once
// What a screen reader reads of a row of the monitor and Apple Shortcuts lists
// (LibraryItemRow). A plain widget reads as a generic panel to assistive technology; a row
// is one entry of its list that can be dragged onto the wheel, as the action library's
// rows are. It is named by its title and second line as they show, a long title cut with
// "…"; its labels are what the name says, not entries of their own (a label read a long
// title whole).
#include <QAccessibleWidget>

class LibraryItemRow;

class LibraryItemRowAccessible : public QAccessibleWidget
{
public:
    explicit LibraryItemRowAccessible(LibraryItemRow *row);

    // The factory by which rows read as this. Installed with the program's other
    // interfaces at start-up (app/AccessibilityWiring).
    static QAccessibleInterface *factory(const QString &className, QObject *object);

    QString text(QAccessible::Text t) const override;
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
};
