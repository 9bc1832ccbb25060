#include "ui/TabChain.h"

#include <QWidget>

namespace {

bool takesFocus(const QWidget *w)
{
    return w->focusPolicy() != Qt::NoFocus && !w->focusProxy();
}

} // namespace

namespace TabChain {

QList<QWidget *> controlsOf(QWidget *part)
{
    QList<QWidget *> controls;
    if (!part)
        return controls;
    if (takesFocus(part))
        controls << part;
    // The chain is one ring through the whole window: walk it once from the part.
    for (QWidget *w = part->nextInFocusChain(); w && w != part; w = w->nextInFocusChain())
        if (part->isAncestorOf(w) && takesFocus(w))
            controls << w;
    return controls;
}

void setOrder(const QList<QWidget *> &parts)
{
    QWidget *previous = nullptr;
    for (QWidget *part : parts) {
        for (QWidget *control : controlsOf(part)) {
            if (previous)
                QWidget::setTabOrder(previous, control);
            previous = control;
        }
    }
}

} // namespace TabChain
