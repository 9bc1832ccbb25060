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
            repaintRect(dirty.boundingRect());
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

void WheelOverlayView::repaintChanged(const WheelCanvasView &before, const WheelCanvasView &after)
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
        update();
        return;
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
        repaintRect(dirty.boundingRect());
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
        repaintRect(dirty.boundingRect());
}

void WheelOverlayView::repaintRect(const QRect &r)
{
    // Everything asked since the last paint as one rectangle: a paint event of one
    // rectangle clips every drawing to a rectangle, where the raster engine copies and
    // blends rows directly; a region sends every row through its general, threaded path
    // (which costs more than the pixels on a busy machine).
    m_pendingRepaint |= r & rect();
    update(m_pendingRepaint);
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
    m_backdrop = backdrop;
    update();
}

void WheelOverlayView::modelChanged()
{
    const WheelCanvasView c = canvas();
    m_animator.sync(c, now());
    const bool folderShown = c.folderExpansion.has_value();
    const bool tooltipShown = c.hoverTooltip().has_value();
    if (folderShown != m_lastFolderShown || tooltipShown != m_lastTooltipShown) {
        m_lastFolderShown = folderShown;
        m_lastTooltipShown = tooltipShown;
        Q_EMIT coveredRegionChanged();
    }
    repaintChanged(m_lastCanvas, c);
    m_lastCanvas = c;
    if (isAnimating() && !m_frameTimer.isActive())
        m_frameTimer.start();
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
    if (const auto tip = c.hoverTooltip()) {
        const QPointF at = tip->second + QPointF(WheelMetrics::windowMargin, WheelMetrics::windowMargin);
        QRectF box(QPointF(), QSizeF(WheelMetrics::hoverTooltipMaxWidth + 40, 160));
        box.moveCenter(at);
        region += box.toAlignedRect();
    }
    return region;
}

void WheelOverlayView::paintEvent(QPaintEvent *event)
{
    m_pendingRepaint = QRect();
    QPainter painter(this);
    paintArea(painter, event->region());
    painter.end();
    Q_EMIT framePainted();
}

void WheelOverlayView::paintArea(QPainter &painter, const QRegion &area)
{
    const QRect bounds = area.boundingRect();
    if (bounds.isEmpty())
        return;
    const QPaintDevice *device = painter.paintEngine() && painter.paintEngine()->paintDevice()
                                     ? painter.paintEngine()->paintDevice()
                                     : painter.device();
    const double dpr = device ? device->devicePixelRatioF() : 1.0;
    const int ratio = int(std::lround(dpr));
    if (ratio < 1 || std::abs(dpr - ratio) > 1e-6) {
        compose(painter, area); // a fractional ratio: drawn in place
        return;
    }
    // The frame is composed in an image of its own and copied in one go. A window cut to
    // the wheel's shape clips its painter to a region, and under a region the raster
    // engine sends every row of every drawing through its general, threaded path (which
    // costs more than the pixels on a busy machine); in the image every drawing is
    // clipped to a rectangle and copies or blends its rows directly.
    QImage frame(bounds.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(dpr);
    {
        QPainter p(&frame);
        p.translate(-bounds.topLeft());
        compose(p, QRegion(bounds));
    }
    painter.save();
    painter.setClipRegion(area, Qt::IntersectClip);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(bounds.topLeft(), frame);
    painter.restore();
}

void WheelOverlayView::compose(QPainter &painter, const QRegion &area)
{
    const WheelCanvasView c = canvas();
    const WheelCanvasAnimationState state = m_animator.state(c, now());
    // Where the wheel looks as it does at rest, its cached picture; around each group of
    // overlapping parts that differ, the whole stack, once per group (two far sectors
    // are drawn apart, not together with everything between them).
    QList<QRect> stack;
    QRegion resting;
    if (WheelRestingLayer::applies(c, state)) {
        for (const QRect &part : WheelRestingLayer::differingRects(c, state, canvasOffset())) {
            QRect r = (area & part).boundingRect();
            if (r.isEmpty())
                continue;
            // Joined with every rectangle it meets, until none meets another.
            for (qsizetype i = 0; i < stack.size();) {
                if (stack[i].intersects(r)) {
                    r |= stack.takeAt(i);
                    i = 0;
                } else {
                    ++i;
                }
            }
            stack << r;
        }
        resting = area;
        for (const QRect &r : std::as_const(stack))
            resting -= r;
    } else {
        stack << area.boundingRect();
    }
    auto base = [&](const QRect &r) {
        painter.setClipRect(r);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        if (!m_backdrop.isNull())
            painter.drawPixmap(r, m_backdrop, QRectF(r.topLeft() * m_backdrop.devicePixelRatio(),
                                                     r.size() * m_backdrop.devicePixelRatio()));
        else
            painter.fillRect(r, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    };
    if (!resting.isEmpty()) {
        for (const QRect &r : resting)
            base(r);
        painter.setClipping(false);
        if (!m_restingLayer.draw(painter, resting, c, canvasOffset(), size()))
            stack = {area.boundingRect()};
    }
    for (const QRect &r : std::as_const(stack)) {
        base(r);
        painter.save();
        painter.translate(canvasOffset());
        c.paint(painter, state);
        painter.restore();
    }
    painter.setClipping(false);
}

void WheelOverlayView::hideEvent(QHideEvent *event)
{
    // Cheap to draw again at the next opening; a hidden wheel holds no picture.
    m_restingLayer.clear();
    QWidget::hideEvent(event);
}
