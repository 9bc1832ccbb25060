/*
 * Answers a widget's drag events through an event filter. While the drag is over the widget
 * canUnassign decides the answer; on the drop, the result of handleUnassignDrop does.
 */
#include "settings/UnassignDropTarget.h"

#include <QDropEvent>
#include <QWidget>

// The widget becomes the parent, so the filter is deleted with it.
UnassignDropTarget::UnassignDropTarget(QWidget *widget, ActionLibraryRules::UnassignCallbacks callbacks)
    : QObject(widget)
    , m_callbacks(std::move(callbacks))
{
    widget->setAcceptDrops(true);
    widget->installEventFilter(this);
}

bool UnassignDropTarget::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both.
        auto *e = static_cast<QDragMoveEvent *>(event);
        if (ActionLibraryRules::canUnassign(DragPayload::fromMimeData(e->mimeData()), m_callbacks))
            e->acceptProposedAction();
        else
            e->ignore();
        // Refused drags are consumed too, so the widget's own handlers never see them.
        return true;
    }
    case QEvent::Drop: {
        auto *e = static_cast<QDropEvent *>(event);
        if (ActionLibraryRules::handleUnassignDrop(DragPayload::fromMimeData(e->mimeData()), m_callbacks))
            e->acceptProposedAction();
        else
            e->ignore();
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
