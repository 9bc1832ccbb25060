#pragma once
// What a screen reader sees of a list of rows that a delegate draws (a QListView): the
// list, and under it one entry per row of the model, named by the text the model gives
// for screen readers (else its display text). A row says it has the focus only while
// the list has it and the row is its current one, as the desktop's own lists do: Qt's
// list says so of its current row wherever the focus is, so a screen reader met two
// focused controls at every stop after the list. Our lists are as tall as their rows in
// an area that scrolls them: the list's extents are the part of it that shows, and a row
// out of it is neither visible nor on the screen. A row is named as it is drawn when its
// list says how (a long label cut with "…"), else by the model's text for screen
// readers. A class is registered once, by its Q_OBJECT class name, before any widget of
// it exists: at start-up, where the program installs its interfaces (app/AccessibilityWiring).
#include <QAccessibleWidget>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractItemModel;
class QListView;

class ListViewAccessible : public QAccessibleWidget
{
public:
    ~ListViewAccessible() override;

    // A row's name as its list draws it.
    using ShownName = std::function<QString(const QListView *view, const QModelIndex &row)>;

    explicit ListViewAccessible(QListView *view, ShownName shownName = {});

    // Lists whose most derived registered class is className read as above (through
    // factory), their rows named by shownName when given.
    static void registerClass(const char *className, ShownName shownName = {});
    static QAccessibleInterface *factory(const QString &className, QObject *object);
    // The part of a widget that shows: its rectangle cut by those of the widgets it lies
    // in (a scroll area's viewport, the window), in global coordinates; empty when none
    // of it does.
    static QRect shownExtent(const QWidget *widget);

    QRect rect() const override;

    int childCount() const override;
    // Entry n is the model's row n (Qt's list tells a row's focus and selection by it).
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;

private:
    QListView *view() const;
    // The entries made so far belong to the model the list shows now; they go when its
    // rows change.
    void followModel() const;
    void forgetRows() const;

    ShownName m_shownName;
    mutable QHash<int, QAccessible::Id> m_rows;
    mutable QPointer<QAbstractItemModel> m_model;
    mutable QObject m_modelWatch;
};
