#pragma once
// The state and the commands of the wheel editor, without widgets: which sectors are lit,
// which folder is open, the folder sheet's drafts, the carousel's anchor, the drop and
// drag grammar, the folder operations and the guarded edits. The editor's widgets draw
// from it and forward the user's input to it; tests drive it directly.
//
// Every edit reads the configuration through the binding at the moment it runs, changes
// it with one AppConfiguration operation and writes it back. Edits that remove or replace
// a running action or a folder go through the running-action guard, which may keep them
// until the user answers the settings window's question.
#include "editor/RunningActionsSource.h"
#include "editor/WheelConfigurationBinding.h"
#include "editor/WheelDragContextMenuItem.h"
#include "editor/WheelEditorGeometry.h"
#include "settings/DragPayload.h"
#include "wheel/FolderRingExpansion.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <optional>

class RunningShellWheelGuard;
class SystemMonitorService;

class WheelEditorModel : public QObject
{
Q_OBJECT

public:
    struct Services
    {
        WheelConfigurationBinding configuration;
        RunningShellWheelGuard *guard = nullptr;
        SystemMonitorService *monitor = nullptr;
        RunningActionsSource running;
        // Asks the owner to make the preset `offset` steps away the active one.
        std::function<void(int offset)> onSwitchPreset;
    };

    static constexpr int folderExpandDelayMs = 450;
    static constexpr int carouselAnchorDelayMs = 450;
    static inline const QString defaultFolderLabel = QStringLiteral("新分组");
    static inline const QString defaultFolderIcon = QStringLiteral("folder.fill");

    explicit WheelEditorModel(Services services, QObject *parent = nullptr);
    ~WheelEditorModel() override;

    // ---- Geometry ----------------------------------------------------------------
    void setScale(double scale);
    const WheelEditorGeometry &geometry() const { return m_geometry; }
    // The canvas square in the editor's coordinates; zero until measured.
    void setWheelFrame(const QRectF &frame) { m_wheelFrame = frame; }
    QRectF wheelFrame() const { return m_wheelFrame; }

    // ---- Derived values ----------------------------------------------------------
    AppConfiguration configuration() const;
    WheelPreset activePreset() const;
    int activePresetIndex() const; // 0 when no preset has the active id
    QList<WheelSlotContent> slotContents() const;
    QSet<QUuid> runningActionIDs() const;
    std::optional<WheelFolder> openFolder() const;
    std::optional<int> openFolderSlotIndex() const;
    std::optional<int> highlightedSectorIndex() const;
    std::optional<FolderRingExpansion> folderExpansion() const;
    bool isFolderOpen() const { return m_folderContentsFolderID.has_value(); }
    // Grows with every change of the configuration or of the running set: what the wheel
    // shows is the same for the same revision, highlight and open folder.
    quint64 revision() const { return m_revision; }

    // ---- View state --------------------------------------------------------------
    std::optional<int> targetedSectorIndex() const { return m_targetedSectorIndex; }
    std::optional<int> targetedFolderSectorIndex() const { return m_targetedFolderSectorIndex; }
    std::optional<QUuid> folderContentsFolderID() const { return m_folderContentsFolderID; }
    std::optional<int> folderExpandHoverSlot() const { return m_folderExpandHoverSlot; }
    bool isFolderContentsEditing() const { return m_isFolderContentsEditing; }
    // The owner's side of the folder-contents flag: false closes an open folder.
    void setFolderContentsEditing(bool editing);
    int presetSwitchDirection() const { return m_presetSwitchDirection; }
    void setPresetSwitchDirection(int direction);
    int carouselAnchorIndex() const { return m_carouselAnchorIndex; }
    QUuid presetKeyboardToken() const { return m_presetKeyboardToken; }
    bool holdsMonitor() const { return m_holdsMonitor; }
    SystemMonitorService *monitorService() const { return m_services.monitor; }

    // ---- Lifecycle ---------------------------------------------------------------
    void handleAppear();
    void handleDisappear();
    void closeFolderContents();
    void cancelFolderExpand();

    // ---- Interaction layer callbacks ---------------------------------------------
    QString sectorPayload(int index) const;
    QString folderSlotPayload(int index) const;
    QString previewText(int index) const;
    QString folderPreviewText(int index) const;
    void highlightSector(std::optional<int> index);
    void highlightFolderSector(std::optional<int> index);
    void handleDragEndedWithoutDrop(const QString &payload);

    // ---- Drops (locations in the editor's coordinates) -------------------------------
    // Whether the drag that carries a payload was started by this program; internal
    // payloads ("slot:", "folderslot:") of other programs are refused.
    bool handleDrop(const QStringList &payloads, QPointF location, bool fromOwnDrag = true);
    // Whether handleDrop would take the text there, without changing anything: the editor
    // refuses every drop it would not use, so a drag's source never hears it was taken.
    bool wouldTakeDrop(const QString &text, QPointF location, bool fromOwnDrag);
    bool wouldTakeDrop(const std::optional<DragPayload> &payload, QPointF location, bool fromOwnDrag);
    // A drop decided but not yet made: whether it is taken, and the edit (or, for a refused
    // drop, the lighting of the sector under it) that makes it.
    struct DropPlan
    {
        bool taken = false;
        std::function<void()> apply;
    };
    DropPlan planDrop(const QString &text, QPointF location, bool fromOwnDrag);
    // The same for a text already read (nothing: a text that is none of the forms).
    DropPlan planDrop(const std::optional<DragPayload> &payload, QPointF location, bool fromOwnDrag);
    void handleDropTargeted(bool isTargeted);
    void updateDropTarget(std::optional<QPointF> location);
    QPointF dropPoint(QPointF location) const;
    bool isOutsideWheelFrame(QPointF location) const;

    // ---- Folders and the context menu -------------------------------------------
    std::optional<WheelFolder> folderAtSlot(int slot) const;
    QList<WheelDragContextMenuItem> contextMenuItems(int slot);
    void handleDoubleClick(int slot);
    void openFolderContents(const WheelFolder &folder, int slot);
    void beginCreateFolder(int slot);
    void beginEditFolder(const WheelFolder &folder, int slot);
    std::optional<int> folderEditSlotIndex() const { return m_folderEditSlotIndex; }
    std::optional<QUuid> folderEditExistingID() const { return m_folderEditExistingID; }
    QString folderEditDraftLabel() const { return m_folderEditDraftLabel; }
    QString folderEditDraftIcon() const { return m_folderEditDraftIcon; }
    void setFolderEditDraftLabel(const QString &label) { m_folderEditDraftLabel = label; }
    void setFolderEditDraftIcon(const QString &icon) { m_folderEditDraftIcon = icon; }
    QString folderEditTitle() const;
    // The sheet was closed (saved or cancelled).
    void folderSheetDismissed();
    void saveFolderEdit();
    // A label is saved only when something other than white space and line breaks is left.
    static bool isSavableFolderLabel(const QString &label);

    // ---- Guarded edits -----------------------------------------------------------
    void requestClearSlot(qint64 slot);
    void requestClearFolderSlot(const QUuid &folderID, qint64 index);
    void requestAssignAction(const QUuid &actionID, int slot);
    void requestAssignMacShortcut(const QString &name, int slot);
    void requestAssignMonitor(MonitorMetric metric, int slot);
    void requestSwapSlotWithFolderSlot(const QUuid &folderID, qint64 index, qint64 slot);
    // Into a slot of a folder (the folder ring's drops).
    void requestFolderSlotEdit(const QUuid &folderID, qint64 index,
                               std::function<void(AppConfiguration &)> change);

    // ---- Carousel ----------------------------------------------------------------
    bool hasPreviousPreset() const;
    bool hasNextPreset() const;
    bool isKeyboardNavigationEnabled() const;
    void switchPreset(int offset);
    void selectNeighbour(int direction);
    int transitionDirection() const;

Q_SIGNALS:
    // Something the editor draws changed.
    void changed();
    void folderContentsEditingChanged(bool editing);
    void presetSwitchDirectionChanged(int direction);
    // The folder sheet is to be shown (folderEditSlotIndex was set) or closed.
    void folderSheetRequested();
    void folderSheetClosed();
    // The active preset changed; direction is the transition direction at that moment.
    void activePresetChanged(const QUuid &previousID, const QUuid &newID, int direction);
    void keyboardTokenChanged();

private:
    void configurationDidChange();
    void updateMonitorHold(bool contains);
    void scheduleFolderExpand(int slot);
    void expandHoveredFolder(int slot);
    void beginCarouselAnchorSync();
    DropPlan planFolderRingDrop(const std::optional<DragPayload> &payload, const QUuid &openFolderID,
                                QPointF location);
    void closeIfOpen(qint64 slot);
    void createFolderFromSheet(const QString &label, const QString &icon, int slot);
    std::optional<ActionItem> slotAction(qint64 slot) const;
    std::optional<ActionItem> folderSlotAction(const QUuid &folderID, qint64 index) const;
    void setTargeted(std::optional<int> sector);
    void setTargetedFolder(std::optional<int> sector);
    void applyDirect(const std::function<void(AppConfiguration &)> &change);
    std::function<void()> whileAlive(std::function<void()> apply);

    Services m_services;
    WheelEditorGeometry m_geometry;
    QRectF m_wheelFrame;

    std::optional<int> m_targetedSectorIndex;
    std::optional<int> m_targetedFolderSectorIndex;
    std::optional<int> m_folderEditSlotIndex;
    QString m_folderEditDraftLabel;
    QString m_folderEditDraftIcon = defaultFolderIcon;
    std::optional<QUuid> m_folderEditExistingID;
    std::optional<QUuid> m_folderContentsFolderID;
    QUuid m_presetKeyboardToken = QUuid::createUuid();
    int m_carouselAnchorIndex = 0;
    QTimer m_carouselAnchorTimer;
    int m_carouselAnchorTarget = 0;
    QTimer m_folderExpandTimer;
    std::optional<int> m_folderExpandHoverSlot;

    int m_presetSwitchDirection = 1;
    bool m_isFolderContentsEditing = false;
    bool m_shown = false;
    bool m_holdsMonitor = false;
    bool m_lastContainsMonitor = false;
    QUuid m_lastActivePresetID;
    quint64 m_revision = 0;
};
