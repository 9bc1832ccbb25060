#pragma once
// The observable state of the shown wheel: its sectors, highlights, open folder ring,
// running actions and centre texts. The overlay controller fills and moves it; the overlay
// view draws it; the gesture controller reads the chosen action at release.
#include "model/AppConfiguration.h"
#include "model/DebounceTimer.h"
#include "model/WheelSlotContent.h"
#include "wheel/FolderRingExpansion.h"
#include "wheel/WheelOverlayIdentity.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class WheelOverlayViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int sectorCount READ sectorCount NOTIFY sectorCountChanged)
    Q_PROPERTY(bool isPresented READ isPresented WRITE setPresented NOTIFY isPresentedChanged)
    Q_PROPERTY(bool folderRingPresented READ folderRingPresented WRITE setFolderRingPresented
                   NOTIFY folderRingPresentedChanged)

public:
    // One published set of running action ids (the shell-script service, the shortcut
    // service): how to read it now, and how to hear of its changes.
    struct RunningActionSource
    {
        std::function<QSet<QUuid>()> read;
        // Connects onChange to the source's change signal, delivered through the event
        // loop; returns the connection so it can be dropped.
        std::function<QMetaObject::Connection(QObject *context, std::function<void()> onChange)> subscribe;
    };

    // folderCollapseTimer: the wait from an animated collapse to forgetting the folder (the
    // ring's fade-out); none: a timer of the event loop.
    explicit WheelOverlayViewModel(QList<RunningActionSource> runningSources = {},
                                   QObject *parent = nullptr,
                                   DebounceTimerFactory folderCollapseTimer = {});

    int sectorCount() const { return m_sectorCount; }
    const QList<WheelSlotContent> &slotContents() const { return m_slots; }
    std::optional<int> highlightedIndex() const { return m_highlightedIndex; }
    const std::optional<WheelFolder> &expandedFolder() const { return m_expandedFolder; }
    const QList<WheelSlotContent> &folderSlots() const { return m_folderSlots; }
    std::optional<int> folderHighlightedIndex() const { return m_folderHighlightedIndex; }
    const QSet<QUuid> &runningActionIDs() const { return m_runningActionIDs; }
    bool isPresented() const { return m_isPresented; }
    bool folderRingPresented() const { return m_folderRingPresented; }
    const WheelOverlayIdentity &identity() const { return m_identity; }

    void setHighlightedIndex(std::optional<int> index);
    void setFolderHighlightedIndex(std::optional<int> index);
    void setPresented(bool presented);
    void setFolderRingPresented(bool presented);

    void configure(const AppConfiguration &configuration, std::optional<int> initialHighlight,
                   const QString &appName, const QString &presetName);
    void expandFolder(const WheelFolder &folder, const AppConfiguration &configuration);
    // The configuration of the current opening (given to configure).
    const AppConfiguration &configuration() const { return m_configuration; }
    void collapseFolder(bool animated);
    std::optional<ActionItem> selectedAction() const;
    std::optional<FolderRingExpansion> folderExpansion() const;

    void observeRunningActions();
    void updateRunningActionIDs();
    // The running actions as the sources tell them now (what updateRunningActionIDs takes).
    QSet<QUuid> readRunningActionIDs() const;
    // Drops both running-set subscriptions (when the wheel is hidden).
    void stopObservingRunningActions();
    bool isObservingRunningActions() const;
    bool isFolderCollapsePending() const { return m_folderCollapseTask->isActive(); }

    // A list of slot ids resolved in the configuration, empty entries dropped unless all
    // are empty.
    static QList<WheelSlotContent> resolveSlots(const SlotList &ids, const AppConfiguration &configuration);

Q_SIGNALS:
    void sectorCountChanged();
    void slotsChanged();
    void highlightedIndexChanged();
    void expandedFolderChanged();
    void folderSlotsChanged();
    void folderHighlightedIndexChanged();
    void runningActionIDsChanged();
    void isPresentedChanged();
    void folderRingPresentedChanged();
    void identityChanged();

private:
    QList<RunningActionSource> m_sources;
    int m_sectorCount = 8;
    AppConfiguration m_configuration;
    QList<WheelSlotContent> m_slots;
    std::optional<int> m_highlightedIndex;
    std::optional<WheelFolder> m_expandedFolder;
    QList<WheelSlotContent> m_folderSlots;
    std::optional<int> m_folderHighlightedIndex;
    QSet<QUuid> m_runningActionIDs;
    bool m_isPresented = false;
    bool m_folderRingPresented = false;
    WheelOverlayIdentity m_identity;
    QMetaObject::Connection m_shellRunningObserver;
    QMetaObject::Connection m_shortcutRunningObserver;
    std::unique_ptr<DebounceTimer> m_folderCollapseTask;
};
