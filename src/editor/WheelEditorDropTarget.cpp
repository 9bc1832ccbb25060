#include "editor/WheelEditorDropTarget.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QTimer>

WheelEditorDropTarget::WheelEditorDropTarget(WheelEditorModel *model, QObject *context)
    : m_model(model), m_context(context)
{
}

namespace {

// The action a drop here is taken with: our own drags move (a sector leaves its place, a
// library row is placed); another program's text is at most copied, so its source never
// removes what was dragged.
std::optional<Qt::DropAction> takenAction(const QDropEvent *event, bool own)
{
    const Qt::DropAction wanted = own ? Qt::MoveAction : Qt::CopyAction;
    if (event->possibleActions() & wanted)
        return wanted;
    if (own && (event->possibleActions() & Qt::CopyAction))
        return Qt::CopyAction;
    return std::nullopt;
}

} // namespace

const WheelEditorDropTarget::DragRead &WheelEditorDropTarget::dragRead(const QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (!m_drag || m_drag->data != data) {
        DragRead read;
        read.data = data;
        read.hasText = DragPayload::hasText(data);
        if (read.hasText) {
            read.text = data->text();
            read.own = DragPayload::isFromThisProcess(data, read.text);
            read.payload = DragPayload::parse(read.text);
        }
        m_drag = std::move(read);
        m_dropAnswer.reset();
    }
    return *m_drag;
}

void WheelEditorDropTarget::forget()
{
    m_drag.reset();
    m_dropAnswer.reset();
}

std::optional<Qt::DropAction> WheelEditorDropTarget::takesDrop(const QDropEvent *event)
{
    if (!m_model)
        return std::nullopt;
    const DragRead &drag = dragRead(event);
    if (!drag.hasText || drag.text.isEmpty())
        return std::nullopt;
    const std::optional<Qt::DropAction> action = takenAction(event, drag.own);
    if (!action)
        return std::nullopt;
    // The model is asked again only when the drag reaches another sector or a folder opens
    // or closes under it: nothing else its answer depends on changes between moves.
    const DropSpot spot{m_model->folderContentsFolderID(), m_model->targetedSectorIndex(),
                        m_model->targetedFolderSectorIndex()};
    if (!m_dropAnswer || m_dropAnswer->first != spot) {
        const bool taken = landsAsOwnSector(drag.payload, drag.own)
                           || m_model->wouldTakeDrop(drag.payload, event->position(), drag.own);
        m_dropAnswer = std::pair(spot, taken);
    }
    return m_dropAnswer->second ? action : std::nullopt;
}

bool WheelEditorDropTarget::landsAsOwnSector(const std::optional<DragPayload> &payload, bool own)
{
    // A sector of this editor dragged back onto it lands here even where it changes
    // nothing: a sector drag that nothing takes counts as dragged out of the wheel.
    return own && payload && payload->isWheelSlot();
}

void WheelEditorDropTarget::enter(QDragEnterEvent *event)
{
    // Entering is allowed for any text, so that the sectors light up under the drag and
    // later positions are asked again; whether a drop is taken is decided per position.
    forget();
    if (!m_model || !dragRead(event).hasText) {
        event->ignore();
        return;
    }
    event->accept();
    m_model->handleDropTargeted(true);
    m_model->updateDropTarget(event->position());
    if (const std::optional<Qt::DropAction> action = takesDrop(event))
        event->setDropAction(*action);
}

void WheelEditorDropTarget::move(QDragMoveEvent *event)
{
    if (!m_model || !dragRead(event).hasText) {
        if (m_model)
            m_model->updateDropTarget(std::nullopt);
        event->ignore();
        return;
    }
    m_model->updateDropTarget(event->position());
    if (const std::optional<Qt::DropAction> action = takesDrop(event)) {
        event->setDropAction(*action);
        event->accept();
    } else {
        event->ignore();
    }
}

void WheelEditorDropTarget::leave(QDragLeaveEvent *event)
{
    forget();
    if (m_model) {
        m_model->handleDropTargeted(false);
        m_model->updateDropTarget(std::nullopt);
    }
    event->accept();
}

void WheelEditorDropTarget::drop(QDropEvent *event)
{
    forget();
    if (!m_model)
        return;
    const QPointF location = event->position();
    m_model->handleDropTargeted(false);
    m_model->updateDropTarget(std::nullopt);
    const QMimeData *data = event->mimeData();
    // The text is read again before the drop is taken: a drop whose text cannot be read is
    // refused, so a sector dragged here and lost that way still counts as dragged out.
    const QString text = DragPayload::hasText(data) ? data->text() : QString();
    if (text.isEmpty()) {
        event->ignore();
        return;
    }
    const bool own = DragPayload::isFromThisProcess(data, text);
    const std::optional<DragPayload> payload = DragPayload::parse(text);
    const std::optional<Qt::DropAction> action = takenAction(event, own);
    // Decided now, made once the drag has finished, so a question the edit raises is never
    // asked from inside the drag. A drop the editor does not use is refused: its source
    // keeps what it offered.
    const WheelEditorModel::DropPlan plan =
        action ? m_model->planDrop(payload, location, own) : WheelEditorModel::DropPlan{};
    if (action && (plan.taken || landsAsOwnSector(payload, own))) {
        event->setDropAction(*action);
        event->accept();
    } else {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
    }
    if (!plan.apply)
        return;
    QPointer<WheelEditorModel> model(m_model);
    QTimer::singleShot(0, m_context, [model, apply = plan.apply] {
        if (model)
            apply();
    });
}
