/*
 * Lies as a hidden child over the view and, while active, takes mouse presses and hands each to
 * the callback. An event filter on the view keeps both the same size.
 */
#include "settings/FolderEditingOutsideTapDismiss.h"

#include <QEvent>
#include <QMouseEvent>

FolderEditingOutsideTapDismiss::FolderEditingOutsideTapDismiss(QWidget *view, std::function<void()> onDismiss)
    : QWidget(view), m_onDismiss(std::move(onDismiss))
{
    setObjectName(QStringLiteral("folderEditingTapCatcher"));
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    view->installEventFilter(this);
    setGeometry(view->rect());
}

void FolderEditingOutsideTapDismiss::setActive(bool active)
{
    m_active = active;
    setVisible(active);
    if (active) {
        setGeometry(parentWidget()->rect());
        // Brought above its siblings, since a widget stacked higher would still get the click.
        raise();
    }
}

void FolderEditingOutsideTapDismiss::mousePressEvent(QMouseEvent *event)
{
    // Accepted, so the press does not travel on to the parent view.
    event->accept();
    if (m_active && m_onDismiss)
        m_onDismiss();
}

bool FolderEditingOutsideTapDismiss::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        if (m_active)
            raise();
    }
    return QWidget::eventFilter(watched, event);
}
