#pragma once
// What a screen reader sees of a list of rows that a delegate draws (a QListView): the
// list, and under it one entry per row of the model, named by the text the model gives
// for screen readers (else its display text). A row says it has the focus only while
// the list has it and the row is its current one, as the desktop's own lists do: Qt's
// list says so of its current row wherever the focus is, so a screen reader met two
// focused controls at every stop after the list. A class is registered once, by its
// Q_OBJECT class name, before any widget of it exists: at load time, from a static in its
// own file.
#include <QAccessibleWidget>
#include <QHash>
#include <QObject>
#include <QPointer>

class QAbstractItemModel;
class QListView;

class ListViewAccessible : public QAccessibleWidget
{
public:
    explicit ListViewAccessible(QListView *view);
    ~ListViewAccessible() override;

    // Lists whose most derived registered class is className read as above. Returns true
    // so that it can initialise a static.
    static bool registerClass(const char *className);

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

    mutable QHash<int, QAccessible::Id> m_rows;
    mutable QPointer<QAbstractItemModel> m_model;
    mutable QObject m_modelWatch;
};
