// The drop and drag grammar of the wheel editor: what each payload does where it lands.
#include "editor/WheelEditorModel.h"

#include "settings/DragPayload.h"

namespace {

// A drop that is taken, with the edit that makes it.
WheelEditorModel::DropPlan taken(std::function<void()> apply)
{
    return {true, std::move(apply)};
}

// A drop that is refused, with at most the lighting of the sector under it.
WheelEditorModel::DropPlan refused(std::function<void()> apply = {})
{
    return {false, std::move(apply)};
}

} // namespace

// Moves a point from the editor's space into the wheel canvas's own: with the frame's corner at
// (100, 60), (150, 90) becomes (50, 30). The geometry's sector tests need this form.
QPointF WheelEditorModel::dropPoint(QPointF location) const
{
    if (m_wheelFrame.isNull())
        return location;
    return location - m_wheelFrame.topLeft();
}

// Without a frame no point counts as outside, so an editor that is not laid out yet never reads a
// drop as a removal on this ground.
bool WheelEditorModel::isOutsideWheelFrame(QPointF location) const
{
    return !m_wheelFrame.isNull() && !m_wheelFrame.contains(location);
}

// Hover feedback only: it moves the lights and the pending folder expand, and edits no
// configuration.
void WheelEditorModel::updateDropTarget(std::optional<QPointF> location)
{
    if (!location) {
        // With a folder open the ring keeps its light when the drag leaves, since
        // openFolderContents marks the opened sector as targeted.
        if (!m_folderContentsFolderID)
            setTargeted(std::nullopt);
        setTargetedFolder(std::nullopt);
        cancelFolderExpand();
        return;
    }
    const QPointF p = dropPoint(*location);
    const int count = int(activePreset().layout.sectorCount);
    const std::optional<int> m = m_geometry.dropRingSector(count, p);
    if (!m_folderContentsFolderID) {
        setTargeted(m);
        // Returns before cancelFolderExpand, so the expand stays scheduled while the drag rests on
        // a folder. The next move onto any other sector cancels it.
        if (m && configuration().isFolderSlot(*m)) {
            scheduleFolderExpand(*m);
            return;
        }
        cancelFolderExpand();
        return;
    }
    // With a folder open both rings are asked for the same point. A ring that does not hold it
    // gives no sector, which puts that ring's light out.
    setTargetedFolder(m_geometry.dropFolderSector(p));
    setTargeted(m);
    cancelFolderExpand();
}

void WheelEditorModel::handleDropTargeted(bool isTargeted)
{
    // Entering needs nothing here: updateDropTarget has the location and sets the lights.
    if (isTargeted)
        return;
    if (!m_folderContentsFolderID)
        setTargeted(std::nullopt);
    setTargetedFolder(std::nullopt);
    cancelFolderExpand();
}

// Looks at the first payload alone. A refused drop may still run its plan's apply, which then only
// lights a sector, so the result comes from taken and not from whether something ran.
bool WheelEditorModel::handleDrop(const QStringList &payloads, QPointF location, bool fromOwnDrag)
{
    if (payloads.isEmpty())
        return false;
    cancelFolderExpand();
    const DropPlan plan = planDrop(payloads.first(), location, fromOwnDrag);
    if (plan.apply)
        plan.apply();
    return plan.taken;
}

bool WheelEditorModel::wouldTakeDrop(const QString &text, QPointF location, bool fromOwnDrag)
{
    // Runs the same decision as handleDrop and throws the edit away, so the answer given during a
    // drag agrees with what the drop will do.
    return planDrop(text, location, fromOwnDrag).taken;
}

bool WheelEditorModel::wouldTakeDrop(const std::optional<DragPayload> &payload, QPointF location, bool fromOwnDrag)
{
    return planDrop(payload, location, fromOwnDrag).taken;
}

WheelEditorModel::DropPlan WheelEditorModel::planDrop(const QString &text, QPointF location, bool fromOwnDrag)
{
    // Text that does not parse goes on as an empty optional: it is refused, but may still light
    // the sector under it.
    return planDrop(DragPayload::parse(text), location, fromOwnDrag);
}

WheelEditorModel::DropPlan WheelEditorModel::planDrop(const std::optional<DragPayload> &payload, QPointF location,
                                                      bool fromOwnDrag)
{
    // Deciding changes nothing: only the plan's edit does, when it is run.
    // A slot text from another program names nothing of ours: it never empties or moves
    // a sector.
    if (payload && payload->isWheelSlot() && !fromOwnDrag)
        return refused();
    if (m_folderContentsFolderID)
        return planFolderRingDrop(payload, *m_folderContentsFolderID, location);

    const AppConfiguration config = configuration();
    const QPointF p = dropPoint(location);
    const int count = int(activePreset().layout.sectorCount);
    const std::optional<int> m = m_geometry.dropRingSector(count, p);

    if (payload && payload->kind() == DragPayload::Kind::folderSlot) {
        // Refused over a sector that holds a folder, as the swap would send that folder into a
        // slot of another one.
        if (m && !config.isFolderSlot(*m)) {
            // The payload's values are copied into the edit. The parsed payload is a temporary
            // that is gone once planDrop returns, and handleDrop runs the edit after that.
            const QUuid folderID = payload->folderID();
            const qint64 index = payload->index();
            return taken([this, folderID, index, m] {
                requestSwapSlotWithFolderSlot(folderID, index, *m);
                setTargeted(m);
            });
        }
        return refused();
    }
    if (payload && payload->kind() == DragPayload::Kind::slot) {
        const qint64 k = payload->index();
        // A ring slot dropped anywhere but on a sector is removed. The false says that no folder
        // ring is open; planFolderRingDrop passes true for the same test.
        if (m_geometry.isBeyondRing(p, false) || isOutsideWheelFrame(location) || !m) {
            return taken([this, k] {
                requestClearSlot(k);
                setTargeted(std::nullopt);
            });
        }
        return taken([this, k, m] {
            // Slot 3 dropped on sector 3 swaps nothing but is still taken: it counts as a drop,
            // not as a drag into nothing, which handleDragEndedWithoutDrop turns into a removal.
            if (*m != k)
                applyDirect([&](AppConfiguration &c) { c.swapSlots(k, *m); });
            setTargeted(m);
        });
    }
    if (!m)
        return refused();
    // From here on the payload brings something new, so it needs a sector to land on.
    auto light = [this, m] { setTargeted(m); };
    if (!payload)
        return refused(light);
    switch (payload->kind()) {
    case DragPayload::Kind::action: {
        const QUuid id = payload->actionID();
        // Taken means that the drop was understood. The guard may still hold the assignment back,
        // so the sector is lit first.
        return taken([this, light, id, m] {
            light();
            requestAssignAction(id, *m);
        });
    }
    case DragPayload::Kind::macShortcut: {
        const QString name = payload->shortcutName();
        return taken([this, light, name, m] {
            light();
            requestAssignMacShortcut(name, *m);
        });
    }
    case DragPayload::Kind::monitor: {
        const MonitorMetric metric = payload->metric();
        return taken([this, light, metric, m] {
            light();
            requestAssignMonitor(metric, *m);
        });
    }
    default:
        return refused(light);
    }
}

// The grammar while a folder is open. The folder's ring is asked before the main ring, so a point
// that both claim belongs to the folder.
WheelEditorModel::DropPlan WheelEditorModel::planFolderRingDrop(const std::optional<DragPayload> &payload,
                                                                const QUuid &openFolderID, QPointF location)
{
    const AppConfiguration config = configuration();
    const QPointF p = dropPoint(location);
    const int count = int(activePreset().layout.sectorCount);
    const std::optional<int> f = m_geometry.dropFolderSector(p);
    const std::optional<int> m = m_geometry.dropRingSector(count, p);

    // A slot of a folder other than the open one does not match here; it ends in the switch's
    // default and is refused.
    if (payload && payload->kind() == DragPayload::Kind::folderSlot && payload->folderID() == openFolderID) {
        const qint64 i = payload->index();
        if (f) {
            return taken([this, i, f, openFolderID] {
                if (i != *f)
                    applyDirect([&](AppConfiguration &c) { c.swapFolderSlots(openFolderID, i, *f); });
                setTargetedFolder(f);
            });
        }
        if (m && !config.isFolderSlot(*m)) {
            return taken([this, i, m, openFolderID] {
                requestSwapSlotWithFolderSlot(openFolderID, i, *m);
                setTargeted(m);
                setTargetedFolder(std::nullopt);
            });
        }
        return taken([this, i, openFolderID] {
            requestClearFolderSlot(openFolderID, i);
            setTargetedFolder(std::nullopt);
        });
    }
    if (payload && payload->kind() == DragPayload::Kind::slot) {
        const qint64 k = payload->index();
        // While a folder is open, a ring slot that holds a folder cannot be moved or removed by
        // dragging, wherever it lands.
        if (config.isFolderSlot(k))
            return refused();
        if (f) {
            return taken([this, k, f, openFolderID] {
                // The folder's index comes before the ring slot: ring slot 5 dropped on folder
                // sector 2 passes 2, then 5.
                requestSwapSlotWithFolderSlot(openFolderID, *f, k);
                setTargetedFolder(f);
            });
        }
        if (m) {
            return taken([this, k, m] {
                if (k != *m)
                    applyDirect([&](AppConfiguration &c) { c.swapSlots(k, *m); });
                setTargeted(m);
            });
        }
        // Unlike with no folder open, a miss inside the wheel is refused here; only a drop beyond
        // the rings or the frame removes the slot.
        if (m_geometry.isBeyondRing(p, true) || (!m_wheelFrame.isNull() && isOutsideWheelFrame(location)))
            return taken([this, k] { requestClearSlot(k); });
        return refused();
    }
    if (!f)
        return refused();
    auto light = [this, f] { setTargetedFolder(f); };
    if (!payload)
        return refused(light);
    // Into a slot of the open folder: a running action there is stopped only after the
    // guard's question.
    const int index = *f;
    // The switch only builds the edit. It captures by value because the guard may run it long
    // after this call.
    std::function<void(AppConfiguration &)> change;
    switch (payload->kind()) {
    case DragPayload::Kind::action: {
        const QUuid id = payload->actionID();
        change = [id, openFolderID, index](AppConfiguration &c) { c.assignActionToFolderSlot(id, openFolderID, index); };
        break;
    }
    case DragPayload::Kind::macShortcut: {
        const QString name = payload->shortcutName();
        change = [name, openFolderID, index](AppConfiguration &c) { c.placeMacShortcutInFolder(name, openFolderID, index); };
        break;
    }
    case DragPayload::Kind::monitor: {
        const MonitorMetric metric = payload->metric();
        change = [metric, openFolderID, index](AppConfiguration &c) {
            c.assignMonitorToFolderSlot(metric, openFolderID, index);
        };
        break;
    }
    default:
        return refused(light);
    }
    return taken([this, light, change, openFolderID, index] {
        light();
        requestFolderSlotEdit(openFolderID, index, change);
    });
}

// The drag's source is emptied when nothing took it. Payloads that do not come from a slot have no
// source on the wheel and are ignored.
void WheelEditorModel::handleDragEndedWithoutDrop(const QString &text)
{
    const std::optional<DragPayload> payload = DragPayload::parse(text);
    if (!payload)
        return;
    if (payload->kind() == DragPayload::Kind::folderSlot) {
        requestClearFolderSlot(payload->folderID(), payload->index());
        setTargetedFolder(std::nullopt);
    } else if (payload->kind() == DragPayload::Kind::slot) {
        requestClearSlot(payload->index());
        setTargeted(std::nullopt);
    }
}
