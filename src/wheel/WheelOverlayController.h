#pragma once
// Owns the one overlay window of the wheel: shows it around the point where a wake
// gesture opened it, follows the pointer on every drag step (highlight, folder ring
// opening, switching and collapsing, sticky-note preview), holds the system monitor's
// sampling while a monitor sector can be seen, and animates the wheel in and out.
// Main thread only.
#include "model/AppConfiguration.h"
#include "wheel/QuickOpenIconCache.h"
#include "wheel/WheelAppearanceSource.h"
#include "wheel/WheelGeometry.h"
#include "wheel/WheelOverlayViewModel.h"

#include <QObject>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>
#include <utility>

class SystemMonitorSampler;
class WheelCanvasView;
class WheelOverlayPanel;
class WheelOverlayView;

class WheelOverlayController : public QObject
{
    Q_OBJECT
public:
    // Window levels: above other applications, and above our own windows.
    static constexpr int overlayLevel = 101;
    static constexpr int frontmostOverlayLevel = 102;

    // What the controller uses of the rest of the program.
    struct Environment
    {
        // The wake setting "unbounded wheel trigger", read on every pointer step.
        std::function<bool()> unboundedWheelTrigger;
        // One client count of the system monitor's sampling.
        std::function<void()> acquireMonitor;
        std::function<void()> releaseMonitor;
        // Where the modal alert host learns the screen of the last wheel.
        std::function<void(std::optional<quint32>)> setLastWheelDisplayID;
        // The sticky-note preview beside a highlighted note sector.
        std::function<void(const ActionItem &note, bool placeLeft, QPointF anchor)> showStickyPreview;
        std::function<void()> hideStickyPreview;
        WheelAppearanceSource appearance;
        QList<WheelOverlayViewModel::RunningActionSource> runningSources;
        // Calls onTick after every new sample of the system monitor.
        std::function<void(QObject *context, std::function<void()> onTick)> observeMonitorTicks;
        // Whether a compositing manager blends the translucent glass (asked at each
        // opening); without it the window is cut to the wheel and a backdrop is painted.
        std::function<bool()> isCompositing;
        // The figures the monitor sectors show (lives longer than the controller).
        const SystemMonitorSampler *monitorFigures = nullptr;
        // The desktop's icon of what a quick-open action opens (asked when the wheel
        // opens, once per target; never on a pointer step).
        QuickOpenIconCache::Lookup quickOpenIcon;
        // Seconds the wheel's animations run on (empty: the steady clock).
        std::function<double()> animationClock;
        // A copy of the screen under a frame (global logical coordinates), at the screen's
        // ratio, painted behind the wheel without a compositor (empty, or where it gives
        // nothing: Qt's grab of the screen).
        std::function<QImage(const QRect &frame)> copyScreen;
        // Whether anything was drawn on the screen under frame since the last copyScreen()
        // (empty: a copy taken ahead shows as it is).
        std::function<bool(const QRect &frame)> screenChanged;
        // Ends the watch of the screen that copyScreen() started (empty: none to end).
        std::function<void()> endScreenWatch;
    };

    static WheelOverlayController &shared();
    explicit WheelOverlayController(Environment environment, QObject *parent = nullptr);
    ~WheelOverlayController() override;

    void present(const AppConfiguration &configuration, const QString &appName,
                 const QString &presetName, std::optional<int> level, QPointF screenPoint);
    // A gesture that may become a wheel around screenPoint (the wheel is centred on its
    // origin, so its window's place is known before the threshold): while no wheel shows,
    // takes now the copy of the screen under the window that present() there would take
    // at the threshold (none with a compositor), and frosts it. prepareFirstFrame() then
    // composes it and draws over it the first frame of the wheel of configuration. present()
    // at that point shows what was prepared, unless something was drawn under the window
    // since: then the screen is copied again and the first frame drawn as it comes.
    // Anything else throws it away.
    void prepareBackdrop(QPointF screenPoint);
    void prepareFirstFrame(const AppConfiguration &configuration, const QString &appName, const QString &presetName);
    // The gesture ended without a wheel: what was prepared is thrown away.
    void dropPreparedOpening();
    // The window's frame the opening was prepared for (none: nothing prepared).
    std::optional<QRect> preparedFrame() const { return m_preparedFrame; }
    // One pointer step over the open wheel: highlights, opens and closes folders, using
    // the configuration the view model holds since present().
    void updatePointer(QPointF screenPoint);
    void hide();
    void hideImmediately();

    std::optional<ActionItem> highlightedStickyNote() const;
    // (anchor point, place left) of a note's label; none when its label is not highlighted.
    std::optional<std::pair<QPointF, bool>> stickyNoteAnchor(const ActionItem &note) const;
    std::optional<QPointF> highlightedLabelScreenPoint(const QUuid &actionID) const;

    std::optional<QPointF> lastPointerScreenPoint() const { return m_lastPointerScreenPoint; }
    void setLastPointerScreenPoint(std::optional<QPointF> point) { m_lastPointerScreenPoint = point; }
    QPointF wheelOrigin() const { return m_wheelOrigin; }
    WheelOverlayViewModel &viewModel() { return *m_viewModel; }
    const WheelOverlayViewModel &viewModel() const { return *m_viewModel; }
    WheelOverlayPanel *panel() const { return m_panel; }
    WheelOverlayView *hostingView() const { return m_hostingView; }
    const QuickOpenIconCache &quickOpenIcons() const { return m_quickOpenIcons; }
    bool isMonitorActive() const { return m_monitorActive; }
    bool isHidePending() const { return m_hideAnimationTask.isActive(); }
    bool isFolderAutoCollapsePending() const { return m_folderAutoCollapseTask.isActive(); }
    // Makes the window and draws the wheel's glass once, ahead of the first opening, so
    // that opening never waits for them; with a configuration, also looks up the icons of
    // its quick-open sectors and draws the first frame of its wheel once.
    void prewarm(const AppConfiguration *configuration = nullptr);
    // The installed applications or their icons changed: forgets the quick-open icons and
    // looks up those of configuration again at once (not at the next opening).
    void refreshQuickOpenIcons(const AppConfiguration &configuration);
    // The panel's frame in global logical coordinates.
    QRect panelFrame() const;
    // The wheel while the panel shows: its centre on screen and the radius of its outermost
    // ring (the folder ring's while one is open); none while hidden.
    std::optional<WheelGeometry::Disc> shownWheel() const;

Q_SIGNALS:
    // The panel was ordered in (after present) and out (after the hide).
    void presented();
    void orderedOut();

private:
    void finishHide();
    void scheduleFolderAutoCollapse();
    void cancelFolderAutoCollapse();
    void updateStickyNotePreview();
    static void closeTooltips();
    void setMonitorActive(bool active);
    void makeHostingView();
    // The window's frame for a wheel around screenPoint.
    static QRect windowFrame(QPointF screenPoint);
    // The canvas an opening of configuration shows in its first frame.
    WheelCanvasView openingCanvas(const AppConfiguration &configuration, const QString &appName,
                                  const QString &presetName);

    Environment m_env;
    WheelOverlayViewModel *m_viewModel;
    WheelOverlayPanel *m_panel = nullptr;
    WheelOverlayView *m_hostingView = nullptr;
    QPointF m_wheelOrigin;
    std::optional<QPointF> m_lastPointerScreenPoint;
    QTimer m_folderAutoCollapseTask;
    QTimer m_hideAnimationTask;
    bool m_monitorActive = false;
    QuickOpenIconCache m_quickOpenIcons;
    // What was prepared: the window's frame, and whether the panel holds the copy of the
    // screen under it.
    std::optional<QRect> m_preparedFrame;
    bool m_preparedBackdrop = false;
};
