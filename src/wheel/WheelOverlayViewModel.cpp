/*
 * Keeps the state of one wheel, from its sectors and highlights to an open folder, and tells its
 * changes through signals. configure() begins an opening: it resolves the active preset's slots,
 * drops whatever folder was left and subscribes to the sources of running actions. expandFolder()
 * and collapseFolder() share the folder, its slots and one timer, which lets a closing folder live
 * on until its ring has faded. selectedAction() reads both highlights against the slots held at
 * that moment.
 */
#include "wheel/WheelOverlayViewModel.h"

#include "wheel/WheelAnimation.h"
#include "wheel/WheelAnimationTransaction.h"
#include "wheel/WheelMetrics.h"

#include <algorithm>
#include <chrono>

WheelOverlayViewModel::WheelOverlayViewModel(QList<RunningActionSource> runningSources, QObject *parent,
                                             DebounceTimerFactory folderCollapseTimer)
    : QObject(parent), m_sources(std::move(runningSources)),
      m_folderCollapseTask(folderCollapseTimer ? folderCollapseTimer() : std::make_unique<QtDebounceTimer>())
{
}

// The index is stored unchecked; selectedAction() tests its range when it reads it. Two empty
// optionals compare equal, so clearing a cleared highlight emits nothing.
void WheelOverlayViewModel::setHighlightedIndex(std::optional<int> index)
{
    if (m_highlightedIndex == index)
        return;
    m_highlightedIndex = index;
    Q_EMIT highlightedIndexChanged();
}

void WheelOverlayViewModel::setFolderHighlightedIndex(std::optional<int> index)
{
    if (m_folderHighlightedIndex == index)
        return;
    m_folderHighlightedIndex = index;
    Q_EMIT folderHighlightedIndexChanged();
}

void WheelOverlayViewModel::setPresented(bool presented)
{
    if (m_isPresented == presented)
        return;
    m_isPresented = presented;
    Q_EMIT isPresentedChanged();
}

void WheelOverlayViewModel::setFolderRingPresented(bool presented)
{
    if (m_folderRingPresented == presented)
        return;
    m_folderRingPresented = presented;
    Q_EMIT folderRingPresentedChanged();
}

// Dropping empty entries closes the gaps, so positions here need not match those in ids: eight ids
// of which three are empty give five sectors. If all eight are empty, all eight are kept, so that
// the wheel still has sectors to show.
QList<WheelSlotContent> WheelOverlayViewModel::resolveSlots(const SlotList &ids,
                                                           const AppConfiguration &configuration)
{
    QList<WheelSlotContent> contents;
    contents.reserve(ids.size());
    for (const auto &id : ids)
        contents.append(configuration.slotContent(id));
    const QList<WheelSlotContent> filled = WheelSlotContent::removingEmpty(contents);
    return filled.isEmpty() ? contents : filled;
}

void WheelOverlayViewModel::configure(const AppConfiguration &configuration,
                                      std::optional<int> initialHighlight, const QString &appName,
                                      const QString &presetName)
{
    m_configuration = configuration;
    const QList<WheelSlotContent> resolved =
        resolveSlots(configuration.activeWheelPreset().layout.slotIDs, configuration);
    // An empty layout still counts as one sector, so the count never falls to 0, although m_slots
    // is then empty.
    const int count = std::max<int>(int(resolved.size()), 1);
    if (m_sectorCount != count) {
        m_sectorCount = count;
        Q_EMIT sectorCountChanged();
    }
    m_slots = resolved;
    // Sent at every opening, even with equal slots, unlike the signals around it that wait for a
    // real change.
    Q_EMIT slotsChanged();
    setHighlightedIndex(initialHighlight);
    const WheelOverlayIdentity identity{appName, presetName};
    if (!(m_identity == identity)) {
        m_identity = identity;
        Q_EMIT identityChanged();
    }
    if (m_expandedFolder) {
        m_expandedFolder.reset();
        Q_EMIT expandedFolderChanged();
    }
    if (!m_folderSlots.isEmpty()) {
        m_folderSlots.clear();
        Q_EMIT folderSlotsChanged();
    }
    setFolderHighlightedIndex(std::nullopt);
    setFolderRingPresented(false);
    // A collapse still waiting from the last opening would otherwise fire into this one and clear
    // a folder opened in the meantime.
    m_folderCollapseTask->stop();
    observeRunningActions();
}

void WheelOverlayViewModel::expandFolder(const WheelFolder &folder, const AppConfiguration &configuration)
{
    // Stopped before anything else: a pending collapse would forget the folder that is being
    // opened here.
    m_folderCollapseTask->stop();
    const QList<WheelSlotContent> items = resolveSlots(folder.slotIDs, configuration);
    // The ring of this folder is already open, so only its contents are refreshed; its highlight
    // and its presentation stay as they are.
    if (m_expandedFolder && m_expandedFolder->id == folder.id && m_folderRingPresented) {
        m_folderSlots = items;
        Q_EMIT folderSlotsChanged();
        return;
    }
    // Must be read before m_expandedFolder is overwritten. It is true here when the same folder is
    // reopened while its ring is closing: the flag is then already false, and the step that closes
    // the ring first is skipped.
    const bool sameFolder = m_expandedFolder && m_expandedFolder->id == folder.id;
    m_expandedFolder = folder;
    Q_EMIT expandedFolderChanged();
    m_folderSlots = items;
    Q_EMIT folderSlotsChanged();
    setFolderHighlightedIndex(std::nullopt);
    if (!sameFolder)
        setFolderRingPresented(false); // the new ring springs open from closed
    // The flag turns true, and its signal goes out, while this transaction is in scope.
    WheelAnimationTransaction spring(WheelAnimation::presentSpring());
    setFolderRingPresented(true);
}

void WheelOverlayViewModel::collapseFolder(bool animated)
{
    m_folderCollapseTask->stop();
    // Without a folder there is nothing to forget or to fade, so only the flag is lowered.
    if (!m_expandedFolder) {
        setFolderRingPresented(false);
        return;
    }
    if (animated) {
        {
            // The inner block ends the transaction before the timer starts, so it covers the
            // flag's change alone.
            WheelAnimationTransaction dismiss(WheelAnimation::dismiss());
            setFolderRingPresented(false);
        }
        // For these 160 ms m_expandedFolder and m_folderSlots stay filled, so folderExpansion()
        // still returns the ring that fades. A call of expandFolder(), collapseFolder() or
        // configure() within that time stops the timer.
        m_folderCollapseTask->start(std::chrono::milliseconds(160), [this] {
            // The ring has faded out: forget the folder.
            m_expandedFolder.reset();
            Q_EMIT expandedFolderChanged();
            m_folderSlots.clear();
            Q_EMIT folderSlotsChanged();
            setFolderHighlightedIndex(std::nullopt);
        });
        return;
    }
    setFolderRingPresented(false);
    m_expandedFolder.reset();
    Q_EMIT expandedFolderChanged();
    m_folderSlots.clear();
    Q_EMIT folderSlotsChanged();
    setFolderHighlightedIndex(std::nullopt);
}

// The folder's highlight goes first. When it is empty, out of range or on a slot that is no
// action, the main ring's highlight decides by the same tests; if that fails too, there is no
// choice.
std::optional<ActionItem> WheelOverlayViewModel::selectedAction() const
{
    if (m_folderHighlightedIndex) {
        const int j = *m_folderHighlightedIndex;
        if (j >= 0 && j < m_folderSlots.size() && m_folderSlots[j].isAction())
            return m_folderSlots[j].actionItem();
    }
    if (m_highlightedIndex) {
        const int i = *m_highlightedIndex;
        if (i >= 0 && i < m_slots.size() && m_slots[i].isAction())
            return m_slots[i].actionItem();
    }
    return std::nullopt;
}

// Depends on the folder alone and not on folderRingPresented, so a ring that is closing still has
// an expansion.
std::optional<FolderRingExpansion> WheelOverlayViewModel::folderExpansion() const
{
    if (!m_expandedFolder)
        return std::nullopt;
    return FolderRingExpansion{*m_expandedFolder, m_folderSlots, m_folderHighlightedIndex,
                               WheelMetrics::folderRingInnerRadius,
                               WheelMetrics::folderRingOuterRadius};
}

QSet<QUuid> WheelOverlayViewModel::readRunningActionIDs() const
{
    QSet<QUuid> ids;
    // An action that several sources report appears once in the union, and a source without a read
    // function adds nothing.
    for (const RunningActionSource &source : m_sources)
        if (source.read)
            ids.unite(source.read());
    return ids;
}

void WheelOverlayViewModel::updateRunningActionIDs()
{
    const QSet<QUuid> ids = readRunningActionIDs();
    if (ids == m_runningActionIDs)
        return;
    m_runningActionIDs = ids;
    Q_EMIT runningActionIDsChanged();
}

// Reads the sets once at the start, since a subscription only tells of later changes. The old
// connections are dropped before new ones are made; otherwise a second opening would leave the
// first one's connections alive with no handle to them.
void WheelOverlayViewModel::observeRunningActions()
{
    updateRunningActionIDs();
    stopObservingRunningActions();
    QMetaObject::Connection *slotContents[2] = {&m_shellRunningObserver, &m_shortcutRunningObserver};
    // Subscriptions go by position: the first source's connection is kept in
    // m_shellRunningObserver, the second's in m_shortcutRunningObserver.
    for (int i = 0; i < m_sources.size() && i < 2; ++i) {
        if (m_sources[i].subscribe)
            *slotContents[i] = m_sources[i].subscribe(this, [this] { updateRunningActionIDs(); });
    }
}

// May be called repeatedly: disconnecting an empty connection does nothing. m_runningActionIDs
// keeps its last value until the next update.
void WheelOverlayViewModel::stopObservingRunningActions()
{
    QObject::disconnect(m_shellRunningObserver);
    QObject::disconnect(m_shortcutRunningObserver);
    m_shellRunningObserver = {};
    m_shortcutRunningObserver = {};
}

bool WheelOverlayViewModel::isObservingRunningActions() const
{
    return bool(m_shellRunningObserver) || bool(m_shortcutRunningObserver);
}
