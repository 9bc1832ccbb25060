#pragma once
// Tab order for a form whose parts are not made in reading order (a part rebuilt when the
// form is loaded joins the end of Qt's focus chain, after the form's buttons).
#include <QList>

class QWidget;

namespace TabChain {
// Makes Tab visit the parts in the given order, and Shift+Tab in the reverse order. A
// part that takes the focus itself is one place in the order; a part that holds controls
// brings all of them (hidden and disabled ones too, so that they keep their place when
// they show), in the order they have among themselves. Null parts are passed over.
void setOrder(const QList<QWidget *> &parts);
// The controls that take part in the focus chain inside a widget (the widget itself when
// it takes the focus), in the chain's order.
QList<QWidget *> controlsOf(QWidget *part);
} // namespace TabChain
