/*
 * Runs the wheel's window from opening to closing. A gesture may first prepare: prepareBackdrop
 * copies the screen and prepareFirstFrame draws over the copy. present then fills the view model,
 * starts the opening animation and shows the panel, and each updatePointer turns a pointer
 * position into a highlight, an open folder or a sticky note preview. hide fades and leaves the
 * rest to a timer, hideImmediately skips the fade, and both end in finishHide. The timers and the
 * prepared frame outlive single calls, so a step that overtakes them has to stop or reset them.
 */
#include "wheel/WheelOverlayController.h"

#include "platform/ScreenLocator.h"
#include "wheel/WheelAnimation.h"
#include "wheel/WheelAnimationTransaction.h"
#include "wheel/WheelGeometry.h"
#include "wheel/WheelMetrics.h"
#include "wheel/WheelOverlayPanel.h"
#include "wheel/WheelOverlayView.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <numbers>

// m_viewModel and m_quickOpenIcons are built from m_env, so the class has to declare m_env before
// them: members are initialised in order of declaration, and the argument itself has been moved
// from.
WheelOverlayController::WheelOverlayController(Environment environment, QObject *parent)
    : QObject(parent), m_env(std::move(environment)),
      m_viewModel(new WheelOverlayViewModel(m_env.runningSources, this)),
      m_quickOpenIcons(m_env.quickOpenIcon)
{
    m_panel = new WheelOverlayPanel(m_env.isCompositing, m_env.copyScreen, m_env.screenChanged, m_env.endScreenWatch);
    m_panel->resize(int(WheelMetrics::windowSide), int(WheelMetrics::windowSide));
    m_folderAutoCollapseTask.setSingleShot(true);
    m_folderAutoCollapseTask.setInterval(60);
    connect(&m_folderAutoCollapseTask, &QTimer::timeout, this,
            [this] { m_viewModel->collapseFolder(true); });
    m_hideAnimationTask.setSingleShot(true);
    m_hideAnimationTask.setInterval(160);
    connect(&m_hideAnimationTask, &QTimer::timeout, this, &WheelOverlayController::finishHide);
}

WheelOverlayController::~WheelOverlayController()
{
    // The view model is a child of this object and is deleted later, in QObject's destructor, so
    // it is still there while the panel is torn down.
    delete m_panel;
}

void WheelOverlayController::makeHostingView()
{
    if (m_hostingView)
        return;
    m_hostingView = new WheelOverlayView(m_viewModel, m_env.appearance, m_env.animationClock);
    m_hostingView->setMonitorFigures(m_env.monitorFigures);
    m_panel->setHostingView(m_hostingView);
    if (m_env.observeMonitorTicks) {
        // The guarded pointer covers a tick that arrives after the view is gone. Ticks that come
        // while the window is hidden or the preset shows no monitor cause no repaint.
        QPointer<WheelOverlayView> view(m_hostingView);
        m_env.observeMonitorTicks(m_hostingView, [this, view] {
            if (view && m_monitorActive && m_panel->isVisible())
                view->monitorFiguresChanged(); // the live values of the monitor sectors
        });
    }
}

void WheelOverlayController::refreshQuickOpenIcons(const AppConfiguration &configuration)
{
    m_quickOpenIcons.clear();
    m_quickOpenIcons.iconsFor(configuration);
}

// Does the slow first drawing ahead of the first gesture, in two stages: generic canvases painted
// into throwaway images, then, with a configuration at hand, that configuration's real first
// frame. A null configuration skips the second stage and is treated as one that has folders.
void WheelOverlayController::prewarm(const AppConfiguration *configuration)
{
    if (!m_panel)
        return;
    makeHostingView();
    m_panel->winId(); // the native window exists before the first gesture
    QuickOpenIconCache::warmUp(m_env.quickOpenIcon);
    if (configuration)
        m_quickOpenIcons.iconsFor(*configuration);
    // One entry per distinct scale, since a drawing made for one device pixel ratio does not fit
    // another. Without screens 1.0 is used.
    QSet<double> ratios;
    for (const QScreen *screen : QGuiApplication::screens())
        ratios.insert(screen->devicePixelRatio());
    if (ratios.isEmpty())
        ratios.insert(1.0);
    WheelCanvasView canvas = m_hostingView->canvas();
    canvas.isPresented = true;
    canvas.sectorCount = 8;
    canvas.slotContents = QList<WheelSlotContent>(8);
    // The folder ring's glass only for wheels that have folders (it is the largest
    // drawing), and without items: an empty stand-in's item would be a drawing that no
    // real folder ever shows, kept for nothing.
    const bool folders = !configuration
                         || std::any_of(configuration->wheelPresets.cbegin(), configuration->wheelPresets.cend(),
                                        [](const WheelPreset &preset) { return !preset.folders.isEmpty(); });
    if (folders) {
        WheelFolder folder;
        canvas.folderExpansion = FolderRingExpansion{folder, {}, 0, WheelMetrics::folderRingInnerRadius,
                                                     WheelMetrics::folderRingOuterRadius};
        canvas.folderRingPresented = true;
    }
    for (const double ratio : std::as_const(ratios)) {
        QImage image(QSize(400, 400) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        for (const std::optional<int> highlight : {std::optional<int>(), std::optional<int>(0)}) {
            canvas.highlightedIndex = highlight;
            WheelCanvasAnimationState state = canvas.restingState();
            state.folderGroupPresentation = QList<double>(state.folderGroupPresentation.size(), 0.0);
            QPainter painter(&image);
            canvas.paint(painter, state);
        }
    }
    // A visible wheel stops the work here, because the steps below replace the view's backdrop and
    // first frame, which that wheel may be using.
    if (!configuration || configuration->wheelPresets.isEmpty() || m_panel->isVisible())
        return;
    // The first opening's own work, once, over a blank stand-in for the screen (nothing is
    // copied from it here): the frost's steps, and the first frame of this configuration's
    // wheel as the global profile shows it, with the labels, icons and names it keeps.
    QImage blank(m_panel->size(), QImage::Format_RGB32);
    blank.fill(Qt::white);
    m_hostingView->setBackdrop(std::move(blank));
    const WheelCanvasView opening =
        openingCanvas(*configuration, WheelOverlayIdentity().appName, configuration->activeWheelPreset().name);
    for (const double ratio : std::as_const(ratios))
        m_hostingView->drawFirstFrameAhead(opening, ratio);
    m_hostingView->dropFirstFrame();
    m_hostingView->setBackdrop(QImage());
}

QRect WheelOverlayController::panelFrame() const
{
    return m_panel ? m_panel->geometry() : QRect();
}

// Answers from the window's visibility, so a wheel that is still fading out counts as shown. The
// centre lies 52 + 200 = 252 from the window's left and top edges; the radius is 128, or that of
// the open folder's ring if larger.
std::optional<WheelGeometry::Disc> WheelOverlayController::shownWheel() const
{
    if (!m_panel || !m_panel->isVisible())
        return std::nullopt;
    const QRect frame = panelFrame();
    const QPointF centre(frame.x() + WheelMetrics::windowMargin + WheelMetrics::canvasSide / 2,
                         frame.y() + WheelMetrics::windowMargin + WheelMetrics::canvasSide / 2);
    double radius = WheelMetrics::outerRadius;
    if (const auto expansion = m_viewModel->folderExpansion())
        radius = std::max(radius, expansion->outerRadius);
    return WheelGeometry::Disc{centre, radius};
}

// Only a change reaches the environment, so acquire and release stay paired although hide() and
// finishHide() both switch monitoring off.
void WheelOverlayController::setMonitorActive(bool active)
{
    if (active == m_monitorActive)
        return;
    m_monitorActive = active;
    if (active) {
        if (m_env.acquireMonitor)
            m_env.acquireMonitor();
    } else if (m_env.releaseMonitor) {
        m_env.releaseMonitor();
    }
}

// The order matters: the view model is filled while unpresented, the view and its icons are there
// before the animation starts, and the window is shown last. It may be called while an earlier
// wheel still shows or fades.
void WheelOverlayController::present(const AppConfiguration &configuration, const QString &appName,
                                     const QString &presetName, std::optional<int> level,
                                     QPointF screenPoint)
{
    if (!m_panel)
        return;
    // An earlier hide() may still have its timer running; left alone, finishHide would close the
    // wheel opened here.
    m_hideAnimationTask.stop();
    closeTooltips();
    const int windowLevel = level.value_or(m_panel->level());
    m_wheelOrigin = screenPoint;
    m_lastPointerScreenPoint = screenPoint;
    if (m_env.setLastWheelDisplayID)
        m_env.setLastWheelDisplayID(
            ScreenLocator::displayId(ScreenLocator::screenContainingPoint(screenPoint)));

    m_viewModel->setPresented(false);
    m_viewModel->configure(configuration, std::nullopt, appName, presetName);
    setMonitorActive(configuration.activePresetContainsMonitor());

    makeHostingView();
    m_hostingView->setQuickOpenIcons(m_quickOpenIcons.iconsFor(configuration));
    // The opening starts before the window shows: a window that paints as it maps (the
    // first expose) then draws the opening's first frame, never a blank one.
    {
        WheelAnimationTransaction spring(WheelAnimation::presentSpring());
        m_viewModel->setPresented(true);
    }
    const QRect frame = windowFrame(m_wheelOrigin);
    // The copy counts only if it was taken for exactly this frame; if the point now rounds to a
    // window one pixel away, orderFront is told there is none. The prepared state is reset field
    // by field, since dropPreparedOpening() would also throw away the backdrop about to be shown.
    const bool backdropTaken = m_preparedBackdrop && m_preparedFrame == frame;
    m_preparedFrame.reset();
    m_preparedBackdrop = false;
    m_panel->orderFront(frame, windowLevel, backdropTaken);
    Q_EMIT presented();
}

QRect WheelOverlayController::windowFrame(QPointF screenPoint)
{
    const QPointF origin = WheelGeometry::overlayWindowOrigin(screenPoint);
    const int side = int(WheelMetrics::windowSide);
    return {qRound(origin.x()), qRound(origin.y()), side, side};
}

// First of the two preparing steps. The frame is remembered even when the copy fails:
// prepareFirstFrame() and dropPreparedOpening() go by the frame, while the flag tells present()
// whether there is a copy.
void WheelOverlayController::prepareBackdrop(QPointF screenPoint)
{
    dropPreparedOpening();
    if (!m_panel || m_panel->isVisible())
        return; // a wheel shows or fades out: an opening takes its copy at the threshold
    makeHostingView();
    const QRect frame = windowFrame(screenPoint);
    m_preparedFrame = frame;
    // Taken while nothing of ours covers that part of the screen.
    m_preparedBackdrop = m_panel->takeBackdrop(frame);
}

// Does nothing unless prepareBackdrop() has set a frame. The frame's centre picks the screen,
// because the drawing has to match that screen's pixel ratio; a centre that lies on no screen
// falls back to the primary one, and no screen at all to 1.0.
void WheelOverlayController::prepareFirstFrame(const AppConfiguration &configuration, const QString &appName,
                                               const QString &presetName)
{
    if (!m_preparedFrame || !m_hostingView || m_panel->isVisible())
        return;
    const QScreen *screen = QGuiApplication::screenAt(m_preparedFrame->center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    m_panel->drawFirstFrameAhead(openingCanvas(configuration, appName, presetName),
                                 screen ? screen->devicePixelRatio() : 1.0);
}

// Starts from the view's own canvas and overrides what depends on the opening, so
// makeHostingView() must have run before. The view model may still hold an earlier opening at this
// point, which is why the slots are resolved straight from the configuration.
WheelCanvasView WheelOverlayController::openingCanvas(const AppConfiguration &configuration, const QString &appName,
                                                      const QString &presetName)
{
    // The wheel as present() shows it before any pointer step: the threshold's point lies
    // in the dead zone, so nothing is highlighted in its first frame.
    const QList<WheelSlotContent> contents =
        WheelOverlayViewModel::resolveSlots(configuration.activeWheelPreset().layout.slotIDs, configuration);
    WheelCanvasView canvas = m_hostingView->canvas();
    canvas.sectorCount = std::max<int>(int(contents.size()), 1);
    canvas.slotContents = contents;
    canvas.highlightedIndex.reset();
    canvas.runningActionIDs = m_viewModel->readRunningActionIDs();
    canvas.identity = WheelOverlayIdentity{appName, presetName};
    canvas.folderExpansion.reset();
    canvas.folderRingPresented = false;
    canvas.isPresented = true;
    canvas.quickOpenIcons = m_quickOpenIcons.iconsFor(configuration);
    return canvas;
}

// Without a prepared frame this leaves the backdrop alone, so a call after present(), which has
// reset the frame, does not strip a wheel on screen.
void WheelOverlayController::dropPreparedOpening()
{
    if (!m_preparedFrame)
        return;
    m_preparedFrame.reset();
    m_preparedBackdrop = false;
    m_panel->dropBackdrop();
    if (m_hostingView && !m_panel->isVisible())
        m_hostingView->dropFirstFrame();
}

void WheelOverlayController::closeTooltips()
{
    // A tooltip of one of our windows (the pointer rested on a library row before the
    // drag) would stay over the wheel: the gesture's button and motion never reach that
    // window. QToolTip::hideText() is the way to hide it; it takes it away 0.3 s later.
    QToolTip::hideText();
    // On top of that, so that it goes as the wheel opens: Qt shows its tooltips in a
    // top-level QLabel of the tooltip window type, which is closed here. That is how Qt
    // makes them, not something it promises: should a later Qt make them otherwise, this
    // finds nothing and the public call above still hides the tooltip, only 0.3 s later.
    // (No window of our own is a QLabel of that type.)
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->windowType() == Qt::ToolTip && window->isVisible() && qobject_cast<QLabel *>(window))
            window->close();
    }
}

void WheelOverlayController::cancelFolderAutoCollapse()
{
    m_folderAutoCollapseTask.stop();
}

void WheelOverlayController::scheduleFolderAutoCollapse()
{
    // Each step that asks for a collapse postpones it: the ring closes once the pointer
    // has rested 0.06 s away from it.
    m_folderAutoCollapseTask.start();
}

// Decides what one pointer position means. With no folder open, the sector under the pointer is
// highlighted and a folder there opens. With one open, the position is tested against the folder's
// items, its own sector, other folders and plain sectors, in an order that differs between bounded
// and unbounded mode. Distances count from the wheel's centre: dead zone up to 48, main ring up to
// 128, folder items up to 204.
void WheelOverlayController::updatePointer(QPointF screenPoint)
{
    m_lastPointerScreenPoint = screenPoint;
    if (!m_panel) {
        updateStickyNotePreview();
        return;
    }
    WheelOverlayViewModel &vm = *m_viewModel;
    // The configuration of this opening, as the view model holds it since present().
    const AppConfiguration &configuration = vm.configuration();
    const QRect frame = panelFrame();
    const QPointF pointer(screenPoint.x() - frame.x(), screenPoint.y() - frame.y());
    const QPointF wheelCentre(frame.width() / 2.0, frame.height() / 2.0);
    const double distance = std::hypot(pointer.x() - wheelCentre.x(), pointer.y() - wheelCentre.y());
    const double outerRadius = WheelMetrics::outerRadius;
    const double deadZoneRadius = outerRadius * WheelMetrics::innerDeadZoneRatio;
    const double folderExitDistance = WheelMetrics::folderExitDistance;
    // Unbounded: a sector stays chosen however far beyond the ring the pointer goes.
    const bool unbounded = m_env.unboundedWheelTrigger ? m_env.unboundedWheelTrigger() : true;
    const int sectorCount = vm.sectorCount();
    auto mainSectorAt = [&](bool ignoreOuterEdge) {
        return WheelGeometry::sectorIndex(sectorCount, ignoreOuterEdge, std::nullopt, pointer, wheelCentre,
                                          outerRadius, WheelMetrics::innerDeadZoneRatio);
    };
    const int folderItemCount = std::max<int>(int(vm.folderSlots().size()), 1);
    // The inner bound is the main ring's edge at 128, not the drawn ring's 136, so the 8-pixel gap
    // already chooses an item and the pointer can cross it without losing the folder.
    auto folderItemAt = [&](bool ignoreOuterEdge, double ringOuterRadius) {
        return WheelGeometry::ringSectorIndex(folderItemCount, ignoreOuterEdge, pointer, wheelCentre,
                                              ringOuterRadius, outerRadius);
    };
    // The folder in a main sector, as the configuration holds it now.
    auto folderInSector = [&](std::optional<int> index) -> std::optional<WheelFolder> {
        if (!index || *index < 0 || *index >= vm.slotContents().size())
            return std::nullopt;
        const WheelSlotContent &slot = vm.slotContents()[*index];
        if (!slot.isFolder())
            return std::nullopt;
        const WheelFolder &shown = slot.wheelFolder();
        for (const WheelFolder &folder : configuration.activeWheelPreset().folders)
            if (folder.id == shown.id)
                return folder;
        return shown;
    };

    if (!vm.expandedFolder()) {
        const std::optional<int> sector = mainSectorAt(unbounded);
        vm.setFolderHighlightedIndex(std::nullopt);
        if (distance <= deadZoneRadius) {
            vm.setHighlightedIndex(std::nullopt);
        } else {
            vm.setHighlightedIndex(sector);
            // A folder opens only while the pointer is within the ring's own bounds.
            const std::optional<int> boundedSector = unbounded ? mainSectorAt(false) : sector;
            if (const auto folder = folderInSector(boundedSector))
                vm.expandFolder(*folder, configuration);
        }
        updateStickyNotePreview();
        return;
    }

    // The main sector that holds the open folder.
    const QUuid openFolderID = vm.expandedFolder()->id;
    std::optional<int> openFolderSector;
    for (int index = 0; index < vm.slotContents().size(); ++index) {
        const WheelSlotContent &slot = vm.slotContents()[index];
        if (slot.isFolder() && slot.wheelFolder().id == openFolderID) {
            openFolderSector = index;
            break;
        }
    }
    auto switchTo = [&](const WheelFolder &folder, std::optional<int> sector) {
        // A collapse still waiting from the old folder would otherwise close the ring just opened
        // for the new one.
        cancelFolderAutoCollapse();
        vm.setHighlightedIndex(sector);
        vm.setFolderHighlightedIndex(std::nullopt);
        vm.expandFolder(folder, configuration);
    };

    if (!unbounded) {
        const std::optional<int> sector = mainSectorAt(false);
        // Bounded mode tests from the outside in: beyond 204 the ring closes at once, between 128
        // and 204 an item is chosen, and the main ring and dead zone come after. A pointer at 170
        // chooses an item while the folder's own sector stays highlighted.
        if (distance > folderExitDistance) {
            cancelFolderAutoCollapse();
            vm.collapseFolder(true);
        } else if (const auto item = folderItemAt(false, folderExitDistance)) {
            cancelFolderAutoCollapse();
            vm.setFolderHighlightedIndex(item);
            vm.setHighlightedIndex(openFolderSector);
        } else if (!sector) {
            vm.setHighlightedIndex(std::nullopt);
            vm.setFolderHighlightedIndex(std::nullopt);
            if (openFolderSector)
                scheduleFolderAutoCollapse();
            else
                cancelFolderAutoCollapse();
        } else if (sector == openFolderSector) {
            cancelFolderAutoCollapse();
            vm.setHighlightedIndex(sector);
            vm.setFolderHighlightedIndex(std::nullopt);
        } else if (const auto other = folderInSector(sector)) {
            switchTo(*other, sector);
        } else {
            // A plain sector is highlighted immediately, but the ring waits 60 ms, so a pointer
            // that only brushes the sector on its way to an item keeps the folder open.
            vm.setHighlightedIndex(distance <= deadZoneRadius ? std::nullopt : sector);
            vm.setFolderHighlightedIndex(std::nullopt);
            scheduleFolderAutoCollapse();
        }
    } else {
        // Unbounded mode has no closing distance: at 500 the angle still picks an item. The ring
        // is left to close from the dead zone or a plain sector, and another folder's sector
        // replaces it.
        if (distance <= deadZoneRadius) {
            cancelFolderAutoCollapse();
            vm.setHighlightedIndex(std::nullopt);
            vm.setFolderHighlightedIndex(std::nullopt);
            scheduleFolderAutoCollapse();
        } else if (const std::optional<int> boundedSector = mainSectorAt(false); !boundedSector) {
            // Beyond the main ring: the open folder's items, without an outer bound.
            cancelFolderAutoCollapse();
            if (openFolderSector) {
                vm.setFolderHighlightedIndex(folderItemAt(true, folderExitDistance));
                vm.setHighlightedIndex(openFolderSector);
            } else {
                vm.setHighlightedIndex(std::nullopt);
                vm.setFolderHighlightedIndex(std::nullopt);
            }
        } else if (boundedSector == openFolderSector) {
            cancelFolderAutoCollapse();
            vm.setHighlightedIndex(boundedSector);
            vm.setFolderHighlightedIndex(std::nullopt);
        } else if (const auto other = folderInSector(boundedSector)) {
            switchTo(*other, mainSectorAt(true));
        } else {
            vm.setHighlightedIndex(boundedSector);
            vm.setFolderHighlightedIndex(std::nullopt);
            scheduleFolderAutoCollapse();
        }
    }
    // Last, because the preview reads the highlight the branches above have just set.
    updateStickyNotePreview();
}

// Starts the fade and returns; the window stays visible and the highlight stays set until
// finishHide. The monitor is released at once, so the figures stand still while the wheel fades.
void WheelOverlayController::hide()
{
    if (m_env.hideStickyPreview)
        m_env.hideStickyPreview();
    cancelFolderAutoCollapse();
    m_hideAnimationTask.stop();
    setMonitorActive(false);
    {
        WheelAnimationTransaction dismiss(WheelAnimation::dismiss());
        m_viewModel->setPresented(false);
        if (m_viewModel->expandedFolder())
            m_viewModel->setFolderRingPresented(false);
    }
    m_hideAnimationTask.start();
}

void WheelOverlayController::hideImmediately()
{
    if (m_env.hideStickyPreview)
        m_env.hideStickyPreview();
    cancelFolderAutoCollapse();
    m_hideAnimationTask.stop();
    m_viewModel->setPresented(false);
    m_viewModel->setFolderRingPresented(false);
    finishHide();
}

// Runs from the timer or straight from hideImmediately() and can be repeated: orderedOut is
// emitted only if the window was visible. The window goes first, so the clearing of highlight and
// folder is not seen. Slots connected directly to orderedOut still find the old highlight in the
// view model.
void WheelOverlayController::finishHide()
{
    if (m_panel && m_panel->isVisible()) {
        m_panel->orderOut();
        Q_EMIT orderedOut();
    }
    m_viewModel->setPresented(false);
    m_viewModel->setHighlightedIndex(std::nullopt);
    m_viewModel->collapseFolder(false);
    m_viewModel->stopObservingRunningActions();
    setMonitorActive(false);
}

std::optional<ActionItem> WheelOverlayController::highlightedStickyNote() const
{
    const auto selected = m_viewModel->selectedAction();
    if (selected && selected->type == ActionType::stickyNote)
        return selected;
    return std::nullopt;
}

// Finds where the label of the highlighted action sits on the screen. A folder item is tried
// before the main sector, because both are highlighted while an item is chosen. The id has to
// match, so an action that is not highlighted gives no point.
std::optional<QPointF> WheelOverlayController::highlightedLabelScreenPoint(const QUuid &actionID) const
{
    if (!m_panel)
        return std::nullopt;
    const WheelOverlayViewModel &vm = *m_viewModel;
    const QPointF c(WheelMetrics::canvasSide / 2, WheelMetrics::canvasSide / 2);
    auto pointOn = [&](int index, int count, double radius, double push) {
        // The half step aims at a sector's middle and −π/2 puts sector 0 just after twelve
        // o'clock. For index 0 of 8 the angle is 22.5° − 90° = −67.5°; at radius 88 that is about
        // (34, −81) from the centre, up and to the right, as y grows downwards.
        const double theta = (index + 0.5) * 2 * std::numbers::pi / count - std::numbers::pi / 2;
        const QPointF at = c + radius * QPointF(std::cos(theta), std::sin(theta));
        return WheelGeometry::pushedAnchor(at, c, WheelMetrics::canvasSide, push);
    };
    std::optional<QPointF> local;
    const auto expansion = vm.folderExpansion();
    if (const auto j = vm.folderHighlightedIndex(); j && expansion && *j >= 0
                                                    && *j < expansion->slotContents.size()) {
        const WheelSlotContent &item = expansion->slotContents[*j];
        if (item.isAction() && item.actionItem().id == actionID) {
            const int count = std::max<int>(int(expansion->slotContents.size()), 1);
            local = pointOn(*j, count, (expansion->innerRadius + expansion->outerRadius) / 2, 36);
        }
    }
    if (!local) {
        if (const auto i = vm.highlightedIndex(); i && *i >= 0 && *i < vm.slotContents().size()) {
            // The factor 1.375 below is 1 plus the dead zone ratio, so the radius is halfway
            // between 48 and 128: 88.
            const WheelSlotContent &slot = vm.slotContents()[*i];
            if (slot.isAction() && slot.actionItem().id == actionID)
                local = pointOn(*i, vm.sectorCount(), WheelMetrics::outerRadius * 1.375 / 2, 40);
        }
    }
    if (!local)
        return std::nullopt;
    const QRect frame = panelFrame();
    return QPointF(frame.x() + WheelMetrics::windowMargin + local->x(),
                   frame.y() + WheelMetrics::windowMargin + local->y());
}

// The flag is true when the pointer is left of the wheel's centre and false on the centre line or
// to the right. Before a pointer position is known, the label's own place decides.
std::optional<std::pair<QPointF, bool>> WheelOverlayController::stickyNoteAnchor(const ActionItem &note) const
{
    const auto point = highlightedLabelScreenPoint(note.id);
    if (!point)
        return std::nullopt;
    if (!m_panel)
        return std::make_pair(*point, false);
    const double wheelCentreX = panelFrame().x() + WheelMetrics::windowMargin + WheelMetrics::canvasSide / 2;
    const double pointerX = m_lastPointerScreenPoint ? m_lastPointerScreenPoint->x() : point->x();
    return std::make_pair(*point, wheelCentreX > pointerX);
}

// Runs after each pointer step, not only when the highlight changes, so showStickyPreview can be
// called repeatedly with the same note. A note without an anchor hides the preview just as no note
// does.
void WheelOverlayController::updateStickyNotePreview()
{
    const auto note = highlightedStickyNote();
    const auto anchor = note ? stickyNoteAnchor(*note) : std::nullopt;
    if (note && anchor) {
        if (m_env.showStickyPreview)
            m_env.showStickyPreview(*note, anchor->second, anchor->first);
    } else if (m_env.hideStickyPreview) {
        m_env.hideStickyPreview();
    }
}
