// The drop and drag grammar of the wheel editor: what each payload does where it lands.
#include "editor/WheelEditorModel.h"

#include "settings/DragPayload.h"

QPointF WheelEditorModel::dropPoint(QPointF location) const
{
    if (m_wheelFrame.isNull())
        return location;
    return location - m_wheelFrame.topLeft();
}

bool WheelEditorModel::isOutsideWheelFrame(QPointF location) const
{
    return !m_wheelFrame.isNull() && !m_wheelFrame.contains(location);
}

void WheelEditorModel::updateDropTarget(std::optional<QPointF> location)
{
    if (!location) {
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
        if (m && configuration().isFolderSlot(*m)) {
            scheduleFolderExpand(*m);
            return;
        }
        cancelFolderExpand();
        return;
    }
    setTargetedFolder(m_geometry.dropFolderSector(p));
    setTargeted(m);
    cancelFolderExpand();
}

void WheelEditorModel::handleDropTargeted(bool isTargeted)
{
    if (isTargeted)
        return;
    if (!m_folderContentsFolderID)
        setTargeted(std::nullopt);
    setTargetedFolder(std::nullopt);
    cancelFolderExpand();
}

bool WheelEditorModel::handleDrop(const QStringList &payloads, QPointF location, bool fromOwnDrag)
{
    if (payloads.isEmpty())
        return false;
    const QString text = payloads.first();
    cancelFolderExpand();
    std::optional<DragPayload> payload = DragPayload::parse(text);
    // A slot text from another program names nothing of ours: it never empties or moves
    // a sector.
    if (payload && payload->isWheelSlot() && !fromOwnDrag)
        return false;
    if (m_folderContentsFolderID)
        return handleFolderRingDrop(text, *m_folderContentsFolderID, location);

    const AppConfiguration config = configuration();
    const QPointF p = dropPoint(location);
    const int count = int(activePreset().layout.sectorCount);
    const std::optional<int> m = m_geometry.dropRingSector(count, p);

    if (payload && payload->kind() == DragPayload::Kind::folderSlot) {
        if (m && !config.isFolderSlot(*m)) {
            requestSwapSlotWithFolderSlot(payload->folderID(), payload->index(), *m);
            setTargeted(m);
            return true;
        }
        return false;
    }
    if (payload && payload->kind() == DragPayload::Kind::slot) {
        const qint64 k = payload->index();
        if (m_geometry.isBeyondRing(p, false) || isOutsideWheelFrame(location) || !m) {
            requestClearSlot(k);
            setTargeted(std::nullopt);
            return true;
        }
        if (*m != k)
            applyDirect([&](AppConfiguration &c) { c.swapSlots(k, *m); });
        setTargeted(m);
        return true;
    }
    if (!m)
        return false;
    setTargeted(m);
    if (!payload)
        return false;
    switch (payload->kind()) {
    case DragPayload::Kind::action:
        requestAssignAction(payload->actionID(), *m);
        return true;
    case DragPayload::Kind::macShortcut:
        requestAssignMacShortcut(payload->shortcutName(), *m);
        return true;
    case DragPayload::Kind::monitor:
        requestAssignMonitor(payload->metric(), *m);
        return true;
    default:
        return false;
    }
}

bool WheelEditorModel::handleFolderRingDrop(const QString &text, const QUuid &openFolderID, QPointF location)
{
    const AppConfiguration config = configuration();
    const QPointF p = dropPoint(location);
    const int count = int(activePreset().layout.sectorCount);
    const std::optional<int> f = m_geometry.dropFolderSector(p);
    const std::optional<int> m = m_geometry.dropRingSector(count, p);
    const std::optional<DragPayload> payload = DragPayload::parse(text);

    if (payload && payload->kind() == DragPayload::Kind::folderSlot && payload->folderID() == openFolderID) {
        const qint64 i = payload->index();
        if (f) {
            if (i != *f)
                applyDirect([&](AppConfiguration &c) { c.swapFolderSlots(openFolderID, i, *f); });
            setTargetedFolder(f);
            return true;
        }
        if (m && !config.isFolderSlot(*m)) {
            requestSwapSlotWithFolderSlot(openFolderID, i, *m);
            setTargeted(m);
            setTargetedFolder(std::nullopt);
            return true;
        }
        requestClearFolderSlot(openFolderID, i);
        setTargetedFolder(std::nullopt);
        return true;
    }
    if (payload && payload->kind() == DragPayload::Kind::slot) {
        const qint64 k = payload->index();
        if (config.isFolderSlot(k))
            return false;
        if (f) {
            requestSwapSlotWithFolderSlot(openFolderID, *f, k);
            setTargetedFolder(f);
            return true;
        }
        if (m) {
            if (k != *m)
                applyDirect([&](AppConfiguration &c) { c.swapSlots(k, *m); });
            setTargeted(m);
            return true;
        }
        if (m_geometry.isBeyondRing(p, true)) {
            requestClearSlot(k);
            return true;
        }
        if (m_wheelFrame.isNull())
            return false;
        if (isOutsideWheelFrame(location)) {
            requestClearSlot(k);
            return true;
        }
        return false;
    }
    if (!f)
        return false;
    setTargetedFolder(f);
    if (!payload)
        return false;
    // Into a slot of the open folder: a running action there is stopped only after the
    // guard's question.
    switch (payload->kind()) {
    case DragPayload::Kind::action: {
        const QUuid id = payload->actionID();
        const int index = *f;
        requestFolderSlotEdit(openFolderID, index, [id, openFolderID, index](AppConfiguration &c) {
            c.assignActionToFolderSlot(id, openFolderID, index);
        });
        return true;
    }
    case DragPayload::Kind::macShortcut: {
        const QString name = payload->shortcutName();
        const int index = *f;
        requestFolderSlotEdit(openFolderID, index, [name, openFolderID, index](AppConfiguration &c) {
            c.placeMacShortcutInFolder(name, openFolderID, index);
        });
        return true;
    }
    case DragPayload::Kind::monitor: {
        const MonitorMetric metric = payload->metric();
        const int index = *f;
        requestFolderSlotEdit(openFolderID, index, [metric, openFolderID, index](AppConfiguration &c) {
            c.assignMonitorToFolderSlot(metric, openFolderID, index);
        });
        return true;
    }
    default:
        return false;
    }
}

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
