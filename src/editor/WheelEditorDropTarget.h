#pragma once
// What the wheel editor does with a drag over it, for WheelEditorView. Entering is allowed
// for any text, so that the sectors light up under the drag; whether a drop would be taken
// is decided per position, by the model. What a drag carries is read once, when it enters:
// another program's text may come across the X connection at every read. The model is
// asked again only when the drag reaches another sector or a folder opens or closes under
// it. A drop is decided at once and made once the drag has finished, so a question the
// edit raises is never asked from inside the drag. Our own drags move (a sector leaves its
// place, a library row is placed); another program's text is at most copied.
#include "editor/WheelEditorModel.h"
#include "settings/DragPayload.h"

#include <QPointer>
#include <QString>

#include <optional>
#include <utility>

class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;

class WheelEditorDropTarget
{
public:
    // context: the editor, which outlives the drop's deferred edit or drops it with itself.
    WheelEditorDropTarget(WheelEditorModel *model, QObject *context);

    void enter(QDragEnterEvent *event);
    void move(QDragMoveEvent *event);
    void leave(QDragLeaveEvent *event);
    void drop(QDropEvent *event);

private:
    // What a drag carries, read once when it enters.
    struct DragRead
    {
        const QMimeData *data = nullptr;
        bool hasText = false;
        QString text;
        bool own = false;
        std::optional<DragPayload> payload;
    };
    // Where a drag's drop would land, as updateDropTarget found it: a drop's answer
    // changes only with it.
    struct DropSpot
    {
        std::optional<QUuid> openFolder;
        std::optional<int> sector;
        std::optional<int> folderSector;
        bool operator==(const DropSpot &) const = default;
    };
    const DragRead &dragRead(const QDropEvent *event);
    void forget();
    // The action a drop here would be taken with (and so whether the drag may offer it);
    // nothing when it would be refused.
    std::optional<Qt::DropAction> takesDrop(const QDropEvent *event);
    static bool landsAsOwnSector(const std::optional<DragPayload> &payload, bool own);

    QPointer<WheelEditorModel> m_model;
    QObject *m_context;
    std::optional<DragRead> m_drag;
    // Whether the model takes the drag's drop at a spot, as last asked.
    std::optional<std::pair<DropSpot, bool>> m_dropAnswer;
};
