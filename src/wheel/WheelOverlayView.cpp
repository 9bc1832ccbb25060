#include "wheel/WheelOverlayView.h"

#include "wheel/WheelMetrics.h"
#include "wheel/WheelOverlayViewModel.h"

#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QPaintEngine>
#include <QPainterPath>

#include <cmath>

WheelOverlayView::WheelOverlayView(WheelOverlayViewModel *viewModel, WheelAppearanceSource appearance,
                                   QWidget *parent)
    : QWidget(parent), m_viewModel(viewModel), m_appearance(std::move(appearance))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(false);
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    m_frameTimer.setInterval(16);
    connect(&m_frameTimer, &QTimer::timeout, this, [this] {
        // What moved in the last frame and what moves now: a part that has just settled
        // gets its final frame too.
        const QRegion moving = movingRegion();
        const QRegion dirty = moving + m_lastMoving;
        m_lastMoving = moving;
        if (!dirty.isEmpty())
            repaintRegion(dirty);
        if (!isAnimating()) {
            m_frameTimer.stop();
            m_lastMoving = QRegion();
        }
    });
    const auto signals_ = {&WheelOverlayViewModel::sectorCountChanged, &WheelOverlayViewModel::slotsChanged,
                           &WheelOverlayViewModel::highlightedIndexChanged,
                           &WheelOverlayViewModel::expandedFolderChanged,
                           &WheelOverlayViewModel::folderSlotsChanged,
                           &WheelOverlayViewModel::folderHighlightedIndexChanged,
                           &WheelOverlayViewModel::runningActionIDsChanged,
                           &WheelOverlayViewModel::isPresentedChanged,
                           &WheelOverlayViewModel::folderRingPresentedChanged,
                           &WheelOverlayViewModel::identityChanged};
    for (auto signal : signals_)
        connect(m_viewModel, signal, this, &WheelOverlayView::modelChanged);
    if (m_appearance.observe)
        m_appearance.observe(this, [this] {
            // A new scheme: the canvas is drawn anew, with fresh glass.
            const QString identity = canvas().renderIdentity();
            if (identity != m_renderIdentity) {
                m_renderIdentity = identity;
                WheelCanvasView::clearCaches();
            }
            modelChanged();
        });
    m_renderIdentity = canvas().renderIdentity();
    m_lastCanvas = canvas();
    m_animator.sync(m_lastCanvas, now());
}

QPoint WheelOverlayView::canvasOffset()
{
    return {int(WheelMetrics::windowMargin), int(WheelMetrics::windowMargin)};
}

QRegion WheelOverlayView::movingRegion() const
{
    return m_animator.movingRegion(canvas(), now(), canvasOffset()) & rect();
}

QRegion WheelOverlayView::repaintChanged(const WheelCanvasView &before, const WheelCanvasView &after)
{
    // A step of the pointer that only moves the highlight repaints the sectors it leaves
    // and enters (the centre when it lights up or dims, the tooltips that go and come);
    // anything else repaints the whole window.
    WheelCanvasView b = before, a = after;
    const auto folderHighlight = [](const WheelCanvasView &c) {
        return c.folderExpansion ? c.folderExpansion->highlightedIndex : std::nullopt;
    };
    const std::optional<int> fb = folderHighlight(before), fa = folderHighlight(after);
    b.highlightedIndex = a.highlightedIndex;
    if (b.folderExpansion && a.folderExpansion)
        b.folderExpansion->highlightedIndex = a.folderExpansion->highlightedIndex;
    const bool onlyHighlights = b.sectorCount == a.sectorCount && b.slotContents == a.slotContents
                                && b.folderExpansion == a.folderExpansion
                                && b.folderRingPresented == a.folderRingPresented
                                && b.isPresented == a.isPresented && b.identity == a.identity
                                && b.runningActionIDs == a.runningActionIDs
                                && b.darkScheme == a.darkScheme && b.appearanceMode == a.appearanceMode;
    if (!onlyHighlights) {
        repaintRegion(rect());
        return rect();
    }
    QRegion dirty;
    auto add = [&](const QRectF &r) {
        if (!r.isEmpty())
            dirty += r.translated(canvasOffset()).toAlignedRect();
    };
    if (before.highlightedIndex != after.highlightedIndex) {
        if (before.highlightedIndex)
            add(WheelCanvasAnimator::sectorRect(after, *before.highlightedIndex));
        if (after.highlightedIndex)
            add(WheelCanvasAnimator::sectorRect(after, *after.highlightedIndex));
        if (before.highlightedIndex.has_value() != after.highlightedIndex.has_value())
            add(WheelCanvasAnimator::centreRect(after));
    }
    if (fb != fa)
        add(WheelCanvasAnimator::folderItemRect(after, fb)), add(WheelCanvasAnimator::folderItemRect(after, fa));
    const auto tipBefore = before.hoverTooltip(), tipAfter = after.hoverTooltip();
    if (tipBefore != tipAfter)
        add(WheelCanvasAnimator::tooltipRect(before)), add(WheelCanvasAnimator::tooltipRect(after));
    if (!dirty.isEmpty())
        repaintRegion(dirty);
    return dirty;
}

void WheelOverlayView::monitorFiguresChanged()
{
    const WheelCanvasView c = canvas();
    QRegion dirty;
    auto monitor = [](const WheelSlotContent &content) {
        return content.isAction() && content.actionItem().type == ActionType::monitor;
    };
    for (int i = 0; i < c.sectorCount && i < c.slotContents.size(); ++i)
        if (monitor(c.slotContents[i]))
            dirty += WheelCanvasAnimator::sectorRect(c, i).translated(canvasOffset()).toAlignedRect();
    if (c.folderExpansion)
        for (int j = 0; j < c.folderExpansion->slotContents.size(); ++j)
            if (monitor(c.folderExpansion->slotContents[j]))
                dirty += WheelCanvasAnimator::folderItemRect(c, j).translated(canvasOffset()).toAlignedRect();
    if (!dirty.isEmpty())
        repaintRegion(dirty);
}

void WheelOverlayView::repaintRegion(const QRegion &region)
{
    // Only the parts that change: the window keeps everything else as it was painted. The
    // parts are asked for as rectangles apart from each other, with what was asked for
    // before and is not painted yet: the paint event's region, to which the widget's
    // painter is clipped, is then made of such rectangles, and the paint event draws each
    // under a clip of one rectangle, where Qt's raster engine copies and blends rows
    // directly (under a clip of any other shape it sends every row through its general
    // path of spans and hands big drawings to worker threads).
    const QRegion inside = region & rect();
    if (inside.isEmpty())
        return;
    m_repaintAsked = true;
    QRegion parts;
    for (const QRect &part : separateParts(m_requested + inside))
        parts += part;
    m_requested = parts;
    update(parts);
}

QList<QRect> WheelOverlayView::separateParts(const QRegion &area) const
{
    // Each connected part of area as one rectangle (two sectors far apart stay apart, not
    // joined with everything between them); parts that touch are joined.
    QList<QRect> parts;
    for (const QRect &rect : area) {
        QRect r = rect & this->rect();
        if (r.isEmpty())
            continue;
        for (qsizetype i = 0; i < parts.size();) {
            if (parts[i].adjusted(-1, -1, 1, 1).intersects(r)) {
                r |= parts.takeAt(i);
                i = 0;
            } else {
                ++i;
            }
        }
        parts << r;
    }
    return parts;
}

double WheelOverlayView::now()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return double(clock.nsecsElapsed()) / 1e9;
}

WheelCanvasView WheelOverlayView::canvas() const
{
    WheelCanvasView c;
    c.appearance = WheelAppearance::overlay;
    c.sectorCount = m_viewModel->sectorCount();
    c.slotContents = m_viewModel->slotContents();
    c.highlightedIndex = m_viewModel->highlightedIndex();
    c.runningActionIDs = m_viewModel->runningActionIDs();
    c.monitorFigures = m_monitorFigures;
    c.quickOpenIcons = m_quickOpenIcons;
    c.canvasSize = WheelMetrics::canvasSide;
    c.outerRadius = WheelMetrics::outerRadius;
    c.identity = m_viewModel->identity();
    c.showSectorNumbers = false;
    c.folderExpansion = m_viewModel->folderExpansion();
    c.folderRingPresented = m_viewModel->folderRingPresented();
    c.usesOverlayGeometry = false;
    c.isPresented = m_viewModel->isPresented();
    c.showsRingOutlines = true;
    c.glassVariant = WheelGlassStyleVariant::liveOverlay;
    c.centerTextScale = 1.0;
    c.appearanceMode = m_appearance.mode();
    c.darkScheme = m_appearance.dark();
    return c;
}

WheelCanvasAnimationState WheelOverlayView::animationState() const
{
    return m_animator.state(canvas(), now());
}

bool WheelOverlayView::isAnimating() const
{
    return m_animator.isAnimating(now());
}

void WheelOverlayView::setBackdrop(const QPixmap &backdrop)
{
    // Kept as its image (the same pixels, shared), copied in device pixels when painted.
    m_backdrop = backdrop.toImage();
    m_backdropRatio = backdrop.isNull() ? 1 : backdrop.devicePixelRatio();
    m_backdrop.setDevicePixelRatio(1);
    repaintRegion(rect());
}

void WheelOverlayView::modelChanged()
{
    const WheelCanvasView c = canvas();
    m_animator.sync(c, now());
    // The window's shape follows the folder ring and the tooltip's bubble wherever it goes.
    const bool folderShown = c.folderExpansion.has_value();
    const QRect tooltip = tooltipArea(c);
    if (folderShown != m_lastFolderShown || tooltip != m_lastTooltipArea) {
        m_lastFolderShown = folderShown;
        m_lastTooltipArea = tooltip;
        Q_EMIT coveredRegionChanged();
    }
    const QRegion changed = repaintChanged(m_lastCanvas, c);
    m_lastCanvas = c;
    if (isAnimating()) {
        // What starts moving now (a change animates only where it repaints) gets its final
        // frame, however late the next frame comes: on a busy machine that may be after the
        // animation has settled, when nothing moves any more and the window still shows the
        // frame painted at its start.
        m_lastMoving += changed;
        if (!m_frameTimer.isActive())
            m_frameTimer.start();
    }
}

QRegion WheelOverlayView::coveredRegion() const
{
    const WheelCanvasView c = canvas();
    const QPointF centre(WheelMetrics::windowSide / 2, WheelMetrics::windowSide / 2);
    // The main ring with its shadows, the folder ring with its shadows, the tooltip.
    const double main = WheelMetrics::outerRadius + 16;
    QRegion region(QRect(qRound(centre.x() - main), qRound(centre.y() - main), qRound(2 * main),
                         qRound(2 * main)),
                   QRegion::Ellipse);
    if (c.folderExpansion) {
        const double r = c.folderExpansion->outerRadius + 14;
        region += QRegion(QRect(qRound(centre.x() - r), qRound(centre.y() - r), qRound(2 * r), qRound(2 * r)),
                          QRegion::Ellipse);
    }
    // The tooltip's bubble with its shadow: exactly what a repaint of it covers, so that
    // nothing of the shape is left unpainted.
    region += tooltipArea(c);
    return region;
}

void WheelOverlayView::setShape(const QRegion &shape)
{
    // A pixel wider: at a fractional ratio the window system's shape may reach a device
    // pixel further than the painter's clip of the same rectangle.
    QRegion shown;
    for (const QRect &part : separateParts(shape))
        shown += part.adjusted(-1, -1, 1, 1) & rect();
    // What shows now and was left unpainted is painted.
    const QRegion whole(rect());
    const QRegion added = (shown.isEmpty() ? whole : shown) - (m_shownArea.isEmpty() ? whole : m_shownArea);
    m_shownArea = shown;
    if (!added.isEmpty())
        repaintRegion(added);
}

QRect WheelOverlayView::tooltipArea(const WheelCanvasView &canvas)
{
    const QRectF tip = WheelCanvasAnimator::tooltipRect(canvas);
    if (tip.isEmpty())
        return {};
    return tip.translated(canvasOffset()).toAlignedRect();
}

void WheelOverlayView::paintEvent(QPaintEvent *event)
{
    m_repaintAsked = false; // one paint event holds every part asked for before it
    m_requested = QRegion();
    // Without a compositor only the wheel's shape shows: the rectangles of a part reach no
    // further than that shape's (Qt's own paints, of the whole window when it shows, draw
    // the copy of the screen only under the wheel).
    const QRegion area = m_shownArea.isEmpty() ? event->region() : event->region() & m_shownArea;
    QPainter painter(this);
    paintArea(painter, area);
    Q_EMIT framePainted();
}

namespace {

// Clips painter to rect (window coordinates) on whole device pixels: the edges land where
// Qt puts those of a paint event's region at that ratio (each corner rounded on its own),
// so that at a fractional ratio the clip meets the region's rectangles exactly and
// neighbouring parts neither overlap nor leave a row between them.
void clipTo(QPainter &painter, const QRect &rect, double ratio)
{
    const QTransform world = painter.worldTransform();
    const QTransform toDevice = world * QTransform::fromScale(ratio, ratio);
    if (toDevice.type() > QTransform::TxScale) {
        painter.setClipRect(rect);
        return;
    }
    const QPoint topLeft = toDevice.map(QPointF(rect.topLeft())).toPoint();
    const QPoint bottomRight = toDevice.map(QPointF(rect.x() + rect.width(), rect.y() + rect.height())).toPoint();
    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    painter.setClipRect(QRect::span(topLeft, bottomRight).adjusted(0, 0, -1, -1));
    painter.setWorldTransform(world);
}

} // namespace

void WheelOverlayView::paintArea(QPainter &painter, const QRegion &area)
{
    const WheelCanvasView c = canvas();
    const WheelCanvasAnimationState state = m_animator.state(c, now());
    // Each connected part of area as one rectangle. Around each, the whole stack is drawn:
    // a part that does not reach a sector skips it, so a step costs what it changes.
    const QList<QRect> parts = separateParts(area);
    const QPaintDevice *device = painter.paintEngine() && painter.paintEngine()->paintDevice()
                                     ? painter.paintEngine()->paintDevice()
                                     : painter.device();
    const double deviceRatio = device ? device->devicePixelRatioF() : 1.0;
    painter.save();
    for (const QRect &r : std::as_const(parts)) {
        clipTo(painter, r, deviceRatio);
        // The screen behind the window (or nothing) replaces what was there.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        const QTransform t = painter.worldTransform();
        if (!m_backdrop.isNull() && t.type() <= QTransform::TxTranslate && std::abs(deviceRatio - m_backdropRatio) < 1e-9) {
            // In device pixels: a plain copy of rows.
            const double dpr = m_backdropRatio;
            const QPointF at = t.map(QPointF(r.topLeft())) * dpr;
            painter.save();
            painter.resetTransform();
            if (dpr != 1)
                painter.scale(1 / dpr, 1 / dpr);
            painter.drawImage(QPointF(std::round(at.x()), std::round(at.y())), m_backdrop,
                              QRectF(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr));
            painter.restore();
        } else if (!m_backdrop.isNull()) {
            painter.drawImage(QRectF(r), m_backdrop,
                              QRectF(r.x() * m_backdropRatio, r.y() * m_backdropRatio, r.width() * m_backdropRatio,
                                     r.height() * m_backdropRatio));
        } else {
            painter.fillRect(r, Qt::transparent);
        }
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.save();
        painter.translate(canvasOffset());
        c.paint(painter, state);
        painter.restore();
    }
    painter.restore();
}

