/*
 * Keeps the wheel editor's passing state (lit sectors, open folder, carousel anchor) and derives
 * the rest from the configuration, read anew through the binding for each question. Configuration
 * changes come in through configurationDidChange, which settles the monitor hold, closes the
 * folder on a preset switch and then signals the widgets. Two single-shot timers delay the opening
 * of a hovered folder and the move of the carousel anchor. A monitor hold can be taken only after
 * handleAppear and goes back in handleDisappear or the destructor.
 */
#include "editor/WheelEditorModel.h"

#include "actions/SystemMonitorService.h"
#include "settings/DragPayload.h"

WheelEditorModel::WheelEditorModel(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    m_folderExpandTimer.setSingleShot(true);
    m_folderExpandTimer.setInterval(folderExpandDelayMs);
    // The slot is read when the timer fires, so a cancelled hover, which clears it, opens nothing.
    connect(&m_folderExpandTimer, &QTimer::timeout, this, [this] {
        if (m_folderExpandHoverSlot)
            expandHoveredFolder(*m_folderExpandHoverSlot);
    });
    m_carouselAnchorTimer.setSingleShot(true);
    m_carouselAnchorTimer.setInterval(carouselAnchorDelayMs);
    connect(&m_carouselAnchorTimer, &QTimer::timeout, this, [this] {
        m_carouselAnchorIndex = m_carouselAnchorTarget;
    });
    if (m_services.configuration.observe)
        m_services.configuration.observe(this, [this] { configurationDidChange(); });
    if (m_services.running.observe)
        m_services.running.observe(this, [this] {
            // The configuration is the same here, but the sectors' running look is not, so the
            // revision must grow for the wheel to count as different.
            ++m_revision;
            Q_EMIT changed();
        });
    // Records the starting state, so that the first notification is compared with it and is not
    // taken for a preset switch.
    const AppConfiguration config = configuration();
    if (!config.wheelPresets.isEmpty())
        m_lastActivePresetID = config.activeWheelPreset().id;
    m_lastContainsMonitor = config.activePresetContainsMonitor();
}

WheelEditorModel::~WheelEditorModel()
{
    // A hold this editor took goes back with it.
    if (m_holdsMonitor && m_services.monitor)
        m_services.monitor->release();
}

void WheelEditorModel::setScale(double scale)
{
    // Compared after clamping: going from 1 to 1.5 gives 1 both times and signals nothing.
    if (WheelEditorGeometry(scale).scale() == m_geometry.scale())
        return;
    m_geometry = WheelEditorGeometry(scale);
    Q_EMIT changed();
}

// ---- Derived values ---------------------------------------------------------------

AppConfiguration WheelEditorModel::configuration() const
{
    return m_services.configuration.read ? m_services.configuration.read() : AppConfiguration();
}

WheelPreset WheelEditorModel::activePreset() const
{
    const AppConfiguration config = configuration();
    return config.wheelPresets.isEmpty() ? WheelPreset() : config.activeWheelPreset();
}

int WheelEditorModel::activePresetIndex() const
{
    // A negative index, meaning no preset has the active id, becomes 0.
    return int(std::max<qsizetype>(0, configuration().activeWheelPresetIndex()));
}

QList<WheelSlotContent> WheelEditorModel::slotContents() const
{
    const AppConfiguration config = configuration();
    QList<WheelSlotContent> contents;
    if (config.wheelPresets.isEmpty())
        return contents;
    // One entry per slot in slot order, so a position in the list is also the sector index.
    for (const auto &id : config.activeWheelPreset().layout.slotIDs)
        contents.append(config.slotContent(id));
    return contents;
}

QSet<QUuid> WheelEditorModel::runningActionIDs() const
{
    return m_services.running.current();
}

std::optional<WheelFolder> WheelEditorModel::openFolder() const
{
    if (!m_folderContentsFolderID)
        return std::nullopt;
    // An id that matches no folder of the active preset gives nothing, so isFolderOpen alone does
    // not promise a folder here.
    for (const WheelFolder &folder : activePreset().folders)
        if (folder.id == *m_folderContentsFolderID)
            return folder;
    return std::nullopt;
}

std::optional<int> WheelEditorModel::openFolderSlotIndex() const
{
    if (!m_folderContentsFolderID)
        return std::nullopt;
    // The slot is looked up each time and not stored, so a folder that moved to another sector is
    // still found.
    const SlotList ringSlots = activePreset().layout.slotIDs;
    for (int i = 0; i < ringSlots.size(); ++i)
        if (ringSlots[i] == m_folderContentsFolderID)
            return i;
    return std::nullopt;
}

std::optional<int> WheelEditorModel::highlightedSectorIndex() const
{
    // A sector under the pointer or drag wins over the open folder's own sector.
    if (m_targetedSectorIndex)
        return m_targetedSectorIndex;
    if (m_folderContentsFolderID)
        return openFolderSlotIndex();
    return std::nullopt;
}

std::optional<FolderRingExpansion> WheelEditorModel::folderExpansion() const
{
    const auto folder = openFolder();
    if (!folder)
        return std::nullopt;
    const AppConfiguration config = configuration();
    FolderRingExpansion expansion;
    expansion.folder = *folder;
    for (const auto &id : folder->slotIDs)
        expansion.slotContents.append(config.slotContent(id));
    expansion.highlightedIndex = m_targetedFolderSectorIndex;
    // The canvas draws at the overlay's size and is scaled as a whole.
    expansion.innerRadius = m_geometry.folderInnerRadius() / m_geometry.scale();
    // At scale 0.5 the drawn radius 98 is divided by 0.5 and gives the overlay's 196 again.
    expansion.outerRadius = m_geometry.folderOuterRadius() / m_geometry.scale();
    return expansion;
}

// ---- View state ---------------------------------------------------------------------

void WheelEditorModel::setFolderContentsEditing(bool editing)
{
    if (editing == m_isFolderContentsEditing)
        return;
    m_isFolderContentsEditing = editing;
    Q_EMIT folderContentsEditingChanged(editing);
    // The flag is already false here, so closeFolderContents does not signal the same change a
    // second time.
    if (!editing && m_folderContentsFolderID)
        closeFolderContents();
}

void WheelEditorModel::setPresetSwitchDirection(int direction)
{
    if (direction == m_presetSwitchDirection)
        return;
    m_presetSwitchDirection = direction;
    Q_EMIT presetSwitchDirectionChanged(direction);
}

void WheelEditorModel::setTargeted(std::optional<int> sector)
{
    if (sector == m_targetedSectorIndex)
        return;
    m_targetedSectorIndex = sector;
    Q_EMIT changed();
}

void WheelEditorModel::setTargetedFolder(std::optional<int> sector)
{
    if (sector == m_targetedFolderSectorIndex)
        return;
    m_targetedFolderSectorIndex = sector;
    Q_EMIT changed();
}

// ---- Lifecycle ----------------------------------------------------------------------

void WheelEditorModel::handleAppear()
{
    // Set before the hold is asked for: updateMonitorHold turns every request down while this is
    // false.
    m_shown = true;
    // The anchor jumps to the active preset without the delay, so a switch made while hidden
    // leaves no stale direction behind.
    m_carouselAnchorIndex = activePresetIndex();
    setFolderContentsEditing(m_folderContentsFolderID.has_value());
    m_lastContainsMonitor = configuration().activePresetContainsMonitor();
    updateMonitorHold(m_lastContainsMonitor);
}

void WheelEditorModel::handleDisappear()
{
    // An open folder stays open while hidden; only the hold and a pending hover are dropped.
    m_shown = false;
    updateMonitorHold(false);
    cancelFolderExpand();
}

void WheelEditorModel::updateMonitorHold(bool wanted)
{
    // At most one hold, taken only while shown with a monitor in the active preset, and
    // only a hold this editor took is ever given back.
    wanted = wanted && m_shown;
    if (wanted == m_holdsMonitor || !m_services.monitor)
        return;
    m_holdsMonitor = wanted;
    if (wanted)
        m_services.monitor->acquire();
    else
        m_services.monitor->release();
}

void WheelEditorModel::configurationDidChange()
{
    ++m_revision;
    const AppConfiguration config = configuration();
    const QUuid activeID = config.wheelPresets.isEmpty() ? QUuid() : config.activeWheelPreset().id;
    // The hold first: a new preset's first picture (drawn when the switch is told) shows
    // measured figures.
    const bool contains = config.activePresetContainsMonitor();
    // The new value is recorded even while hidden, when no hold is taken; handleAppear reads it
    // again and asks then.
    if (contains != m_lastContainsMonitor) {
        m_lastContainsMonitor = contains;
        updateMonitorHold(contains);
    }
    if (activeID != m_lastActivePresetID) {
        const QUuid previous = m_lastActivePresetID;
        // Stored before any signal goes out, so a notification raised by a listener does not
        // report the same switch again.
        m_lastActivePresetID = activeID;
        // Read while the anchor still stands where it was before the switch: anchor 1 and new
        // index 3 give 1.
        const int direction = transitionDirection();
        closeFolderContents();
        beginCarouselAnchorSync();
        Q_EMIT activePresetChanged(previous, activeID, direction);
    }
    Q_EMIT changed();
}

void WheelEditorModel::closeFolderContents()
{
    cancelFolderExpand();
    m_folderContentsFolderID.reset();
    m_targetedFolderSectorIndex.reset();
    m_targetedSectorIndex.reset();
    // The flag falls before the signal, so a listener that answers with
    // setFolderContentsEditing(false) returns at once.
    if (m_isFolderContentsEditing) {
        m_isFolderContentsEditing = false;
        Q_EMIT folderContentsEditingChanged(false);
    }
    Q_EMIT changed();
}

void WheelEditorModel::cancelFolderExpand()
{
    m_folderExpandTimer.stop();
    m_folderExpandHoverSlot.reset();
}

void WheelEditorModel::scheduleFolderExpand(int slot)
{
    // Repeated moves over one slot leave the timer running; restarting it each time would keep the
    // folder shut while the pointer moves. Another slot starts the full 450 ms again.
    if (m_folderExpandHoverSlot == slot)
        return;
    cancelFolderExpand();
    m_folderExpandHoverSlot = slot;
    m_folderExpandTimer.start();
}

void WheelEditorModel::expandHoveredFolder(int slot)
{
    if (m_folderExpandHoverSlot != slot)
        return;
    // The folder is looked up only now, so a slot that no longer holds one opens nothing. Its
    // hover slot then stays set, and the timer does not start again until the hover is cancelled
    // or moves to another slot.
    if (const auto folder = folderAtSlot(slot)) {
        openFolderContents(*folder, slot);
        m_folderExpandHoverSlot.reset();
    }
}

// ---- Interaction layer callbacks ------------------------------------------------------

QString WheelEditorModel::sectorPayload(int index) const
{
    return DragPayload::slot(index).text();
}

QString WheelEditorModel::folderSlotPayload(int index) const
{
    if (!m_folderContentsFolderID)
        return QString();
    // The folder's id travels with the index, since an index alone would not say which folder it
    // belongs to.
    return DragPayload::folderSlot(*m_folderContentsFolderID, index).text();
}

QString WheelEditorModel::previewText(int index) const
{
    const QList<WheelSlotContent> contents = slotContents();
    // An index outside the ring gives an empty text, as does a slot without a label.
    if (index < 0 || index >= contents.size())
        return QString();
    return contents[index].displayLabel().value_or(QString());
}

QString WheelEditorModel::folderPreviewText(int index) const
{
    const auto folder = openFolder();
    if (!folder || index < 0 || index >= folder->slotIDs.size())
        return QString();
    return configuration().slotContent(folder->slotIDs[index]).displayLabel().value_or(QString());
}

void WheelEditorModel::highlightSector(std::optional<int> index)
{
    setTargeted(index);
}

void WheelEditorModel::highlightFolderSector(std::optional<int> index)
{
    setTargetedFolder(index);
}

// ---- Carousel -----------------------------------------------------------------------

bool WheelEditorModel::hasPreviousPreset() const
{
    return configuration().wheelPresets.size() >= 2 && activePresetIndex() > 0;
}

bool WheelEditorModel::hasNextPreset() const
{
    const qsizetype count = configuration().wheelPresets.size();
    // The carousel does not wrap: with three presets, index 0 has only a next one and index 2 only
    // a previous one.
    return count >= 2 && activePresetIndex() < count - 1;
}

bool WheelEditorModel::isKeyboardNavigationEnabled() const
{
    return configuration().wheelPresets.size() >= 2 && !m_folderContentsFolderID;
}

void WheelEditorModel::switchPreset(int offset)
{
    if (!isKeyboardNavigationEnabled())
        return;
    // Set before the owner is asked, because its configuration change may arrive during that call
    // and transitionDirection may fall back on this value. An offset of 0 counts as forward.
    setPresetSwitchDirection(offset < 0 ? -1 : 1);
    if (m_services.onSwitchPreset)
        m_services.onSwitchPreset(offset);
}

void WheelEditorModel::selectNeighbour(int direction)
{
    // The token is renewed even when switchPreset then declines, so the keyboard focus is asked
    // for either way.
    m_presetKeyboardToken = QUuid::createUuid();
    Q_EMIT keyboardTokenChanged();
    switchPreset(direction);
}

int WheelEditorModel::transitionDirection() const
{
    // Anchor 2 and index 0 give -1. When both are equal the positions say nothing, and the last
    // requested direction decides.
    const int i = activePresetIndex();
    if (i > m_carouselAnchorIndex)
        return 1;
    if (i < m_carouselAnchorIndex)
        return -1;
    return m_presetSwitchDirection;
}

void WheelEditorModel::beginCarouselAnchorSync()
{
    // Each switch starts the wait again. Going quickly from 0 over 1 to 2 leaves the anchor at 0
    // until 450 ms after the last switch, then moves it straight to 2.
    m_carouselAnchorTimer.stop();
    m_carouselAnchorTarget = activePresetIndex();
    m_carouselAnchorTimer.start();
}
