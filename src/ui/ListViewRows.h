#pragma once
// What the settings window's lists of rows (the action library's, the profile column's)
// do alike. Each is a list view over a model, as tall as its rows, in a scroll area that
// scrolls it; the keyboard moves its current row, which shows, and opens a row's menu.
#include <Qt>

class QAbstractItemView;
class QContextMenuEvent;
class QModelIndex;
class QPoint;

namespace ListViewRows {
// Scrolls the area the list lies in so that the current row shows.
void revealCurrentRow(QAbstractItemView *view);
// When the keyboard brought the focus (not a click) and no row is current, makes
// `preferredRow` current, so that the keys and the focus ring have a row to act on.
void makeARowCurrent(QAbstractItemView *view, Qt::FocusReason reason, int preferredRow);
// The row a context-menu event asks about (the pointer's, else the current one) and where
// its menu opens (at the pointer, else in the middle of the row), in global coordinates.
QModelIndex contextMenuRow(const QAbstractItemView *view, const QContextMenuEvent *event);
QPoint contextMenuPoint(const QAbstractItemView *view, const QContextMenuEvent *event, const QModelIndex &row);
// The height of what shows of the list: the area's, for Page Up and Page Down.
int shownHeight(const QAbstractItemView *view);
} // namespace ListViewRows
