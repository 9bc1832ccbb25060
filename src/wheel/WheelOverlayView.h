#pragma once
// The drawing of the overlay window: one wheel canvas fed by the view model, animated,
// drawn in the program's appearance. Without a compositing manager it paints a blurred
// copy of the screen behind the window first, so that its glass never turns black.
#include "wheel/WheelAppearanceSource.h"
#include "wheel/WheelCanvasAnimator.h"
#include "wheel/WheelCanvasView.h"

#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class WheelOverlayViewModel;

class WheelOverlayView : public QWidget
{
    Q_OBJECT
public:
    // clock: seconds the animations run on (empty: the steady clock).
    WheelOverlayView(WheelOverlayViewModel *viewModel, WheelAppearanceSource appearance,
                     std::function<double()> clock = {}, QWidget *parent = nullptr);

    // The canvas as the view model and the appearance give it now.
    WheelCanvasView canvas() const;
    // What the monitor sectors show (the monitor service's sampler, kept by the caller).
    void setMonitorFigures(const SystemMonitorSampler *figures) { m_monitorFigures = figures; }
    // The icons of the quick-open actions' targets, resolved when the wheel opens.
    void setQuickOpenIcons(const QHash<QUuid, QIcon> &icons) { m_quickOpenIcons = icons; }
    // The animated state the window paints at this moment (an opening's first frame drawn
    // ahead, the state it began in, until the next frame).
    WheelCanvasAnimationState animationState() const;
    bool isAnimating() const;
    // Whether a frame is still to be painted: an animation runs, one has just settled and
    // its final frame is due, or a repaint asked for has not been painted yet.
    bool hasFramesToPaint() const { return m_frameTimer.isActive() || (m_repaintAsked && isVisible()); }
    // Whether the frames come on the frame timer now: an animation runs, or the frame after
    // an opening's first one is due.
    bool isTimingFrames() const { return m_frameTimer.isActive(); }

    // The monitor service took a new sample: the monitor sectors show it.
    void monitorFiguresChanged();
    // Paints what the window shows in area (window coordinates) with painter, whatever
    // its device's ratio: the paint event's work, open to measurements and tests. It may
    // paint a little around area too (each connected part of area is drawn as its
    // bounding rectangle), always what the window shows there now.
    void paintArea(QPainter &painter, const QRegion &area);

    // What lies behind the window, a copy of the screen at the screen's ratio (empty:
    // nothing). Under the wheel's glass it shows frosted, anywhere else (under the glass's
    // shadows, around the hover bubble) as it is, so that the window shows the screen there
    // unchanged or shaded by a shadow.
    void setBackdrop(QImage screen);
    void setBackdrop(QPixmap screen);
    bool hasBackdrop() const { return !m_screen.isNull(); }
    // setBackdrop() in two halves: the copy of the screen taken and frosted (a frame drawn
    // ahead over the last one goes), then composed (once) and painted.
    void takeScreen(QImage screen);
    void composeTakenScreen();
    // Draws ahead of the opening the first frame of an opening of canvas (as present()
    // will show it: nothing highlighted yet) over the backdrop the view holds now, composed
    // here, at the device-pixel ratio of the screen it will show on. The opening's first
    // paint copies it, as long as it shows that very frame: the same wheel, the same
    // moment of the opening's spring, the same backdrop and ratio (else the frame is drawn
    // as ever). A wheel whose first frame changes with time (a monitor's figures, a
    // running action's turning icon) draws nothing ahead.
    void drawFirstFrameAhead(const WheelCanvasView &canvas, double ratio);
    // Throws away the frame drawn ahead (the press did not become a wheel).
    void dropFirstFrame();
    bool hasFirstFrameAhead() const { return !m_firstFrame.isNull(); }
    // The region the wheel covers now, in the view's coordinates (for a window shape).
    QRegion coveredRegion() const;
    // The part of the view the screen shows, the window's shape (empty: all of it). A
    // paint event draws nothing far outside it.
    void setShape(const QRegion &shape);

    // Seconds on the clock the animations run on.
    double now() const;

Q_SIGNALS:
    // The covered region may have changed (folder ring, tooltip).
    void coveredRegionChanged();
    // A frame was painted (for measurements).
    void framePainted();

protected:
    void paintEvent(QPaintEvent *event) override;

    // The part of the window to repaint for the animation frame now (window coordinates).
    QRegion movingRegion() const;
    // Where the canvas lies in the window.
    static QPoint canvasOffset();
    // The tooltip's bubble with its shadow in the window (empty: no tooltip): the
    // rectangle its repaints take, and what of the window it paints at all.
    static QRect tooltipArea(const WheelCanvasView &canvas);
    static QRegion tooltipShape(const WheelCanvasView &canvas);
    // The discs of the wheel's glass with their shadows: the main ring's, and the folder
    // ring's with withFolderRing (window coordinates, times scale).
    static QRegion glassRegion(bool withFolderRing, double scale = 1);
    // The glass alone, without its shadows: the main ring's disc and, with withFolderRing,
    // the folder ring's band (window coordinates, times scale). Only there is the copy of
    // the screen frosted.
    static QRegion frostedRegion(bool withFolderRing, double scale = 1);

private:
    void modelChanged();
    // At a change of the model: an opening takes the first frame drawn ahead when it shows
    // that frame; any change after it ends it.
    void takeFirstFrame(const WheelCanvasView &canvas, bool opening, double time);
    // The time the window's frame shows: the first frame of an opening drawn ahead shows
    // the moment the opening began, until the frame after it has been painted.
    double frameTime() const { return m_firstFrameTime.value_or(now()); }
    // Paints area of the window as canvas in state (see paintArea).
    void paintCanvasArea(QPainter &painter, const QRegion &area, const WheelCanvasView &canvas,
                         const WheelCanvasAnimationState &state) const;
    // Copies image (device pixels of the window at ratio, from origin on) where it meets
    // rect of the window; false when the painter's transform or ratio do not allow a plain
    // copy of rows.
    static bool copyDevicePixels(QPainter &painter, const QRect &rect, const QImage &image, QPoint origin,
                                 double ratio, double deviceRatio);
    // Repaints what changed between two canvases; the part asked for.
    QRegion repaintChanged(const WheelCanvasView &before, const WheelCanvasView &after);
    void repaintRegion(const QRegion &region);
    // The backdrop the window paints: the screen, frosted under the glass that shows.
    void composeBackdrop(bool withFolderRing);
    // The connected parts of area (inside the window), each as its bounding rectangle.
    QList<QRect> separateParts(const QRegion &area) const;

    WheelOverlayViewModel *m_viewModel;
    WheelAppearanceSource m_appearance;
    std::function<double()> m_clock;
    WheelCanvasAnimator m_animator;
    QTimer m_frameTimer;
    QRegion m_lastMoving; // what the last frame repainted: the next one settles it
    bool m_repaintAsked = false; // a repaint was asked for and not painted yet
    QRegion m_requested; // what was asked to be repainted since the last paint: rectangles apart
    QRegion m_shownArea; // the shape's parts as rectangles, a pixel wider (empty: the whole view)
    QImage m_screen; // device pixels of the screen behind the window, as it is
    QImage m_frost; // that screen blurred, at a quarter of its size
    // What is painted behind the wheel: m_screen, and over it this part of it frosted under
    // the glass alone (its square, from m_backdropOrigin in m_screen's pixels).
    QImage m_backdrop;
    QPoint m_backdropOrigin;
    double m_backdropRatio = 1;
    QString m_renderIdentity;
    bool m_lastFolderShown = false; // the folder ring was shown when last told: m_backdrop frosts its band
    QRect m_lastTooltipArea; // where the tooltip's bubble was when the shape was last told
    WheelCanvasView m_lastCanvas;
    // The first frame of an opening drawn ahead (device pixels of the window from
    // m_firstFrameOrigin on), what it shows and at which ratio, and once the opening has
    // begun and it matched, the opening's time that the window's frames show until the next
    // frame.
    QImage m_firstFrame;
    QPoint m_firstFrameOrigin;
    QRegion m_firstFrameArea; // the part of the window it holds
    WheelCanvasView m_firstFrameCanvas;
    WheelCanvasAnimationState m_firstFrameState;
    double m_firstFrameRatio = 1;
    std::optional<double> m_firstFrameTime;
    bool m_firstFramePainted = false; // the window has painted that frame
    const SystemMonitorSampler *m_monitorFigures = nullptr;
    QHash<QUuid, QIcon> m_quickOpenIcons;
};
