/*
 * Helpers for list views that do not scroll themselves but lie in a surrounding QScrollArea. They
 * find that area from the view's parents, move it to the current row, and choose the row and the
 * point for a context menu by whether the mouse or the keyboard asked.
 */
#include "ui/ListViewRows.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QScrollArea>

namespace {

QScrollArea *areaAround(const QAbstractItemView *view)
{
    // The search ends at the nearest scroll area; it counts only if the view lies inside its
    // content widget.
    for (QWidget *w = view->parentWidget(); w; w = w->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(w))
            return area->widget() && area->widget()->isAncestorOf(view) ? area : nullptr;
    return nullptr;
}

} // namespace

void ListViewRows::revealCurrentRow(QAbstractItemView *view)
{
    // The list is as tall as its rows; the scroll area around it does the scrolling.
    const QModelIndex index = view->currentIndex();
    QScrollArea *area = areaAround(view);
    if (!index.isValid() || !area)
        return;
    const QRect row = view->visualRect(index).translated(view->viewport()->mapTo(area->widget(), QPoint(0, 0)));
    // The margin is measured from the row's middle: for a row 30 high it is 19, which leaves 4
    // pixels beyond the row's edge.
    area->ensureVisible(row.center().x(), row.center().y(), 0, row.height() / 2 + 4);
}

void ListViewRows::makeARowCurrent(QAbstractItemView *view, Qt::FocusReason reason, int preferredRow)
{
    if (reason == Qt::MouseFocusReason || view->currentIndex().isValid() || !view->model()
        || view->model()->rowCount() == 0)
        return;
    // A preferred row out of range, such as -1 or 5 in a list of 5, falls back to row 0.
    const int row = preferredRow >= 0 && preferredRow < view->model()->rowCount() ? preferredRow : 0;
    // NoUpdate moves the current row and leaves the selection as it was.
    view->selectionModel()->setCurrentIndex(view->model()->index(row, 0), QItemSelectionModel::NoUpdate);
}

QModelIndex ListViewRows::contextMenuRow(const QAbstractItemView *view, const QContextMenuEvent *event)
{
    return event->reason() == QContextMenuEvent::Mouse ? view->indexAt(event->pos()) : view->currentIndex();
}

QPoint ListViewRows::contextMenuPoint(const QAbstractItemView *view, const QContextMenuEvent *event,
                                      const QModelIndex &row)
{
    return event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                       : view->viewport()->mapToGlobal(view->visualRect(row).center());
}

int ListViewRows::shownHeight(const QAbstractItemView *view)
{
    const QScrollArea *area = areaAround(view);
    return area ? area->viewport()->height() : view->viewport()->height();
}
