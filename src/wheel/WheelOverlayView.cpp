#include "wheel/WheelOverlayView.h"

#include "wheel/WheelMetrics.h"
#include "wheel/WheelOverlayViewModel.h"

#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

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
            update(dirty.boundingRect()); // one rectangle: see paintArea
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
        update((dirty & rect()).boundingRect()); // one rectangle: see paintArea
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
        update(dirty & rect());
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
    QPainter painter(this);
    paintArea(painter, event->region());
    painter.end();
    Q_EMIT framePainted();
}

void WheelOverlayView::paintArea(QPainter &painter, const QRegion &area)
{
    const WheelCanvasView c = canvas();
    const WheelCanvasAnimationState state = m_animator.state(c, now());
    // Where the wheel looks as it does at rest, its cached picture; around the parts that
    // differ, the whole stack. Both under clips of one rectangle: there the raster engine
    // copies and blends rows directly, while a clip region sends every row through its
    // general, threaded path (which costs more than the pixels on a busy machine). The
    // stack is drawn once, in the rectangle around all differing parts: its cost is
    // mostly per drawing, not per pixel.
    QRect stack = area.boundingRect();
    QRegion resting;
    if (WheelRestingLayer::applies(c, state)) {
        QRegion differs;
        for (const QRect &part : WheelRestingLayer::differingRects(c, state, canvasOffset()))
            differs += part;
        stack = (area & differs).boundingRect();
        resting = area - stack;
    }
    auto base = [&](const QRect &r) {
        painter.setClipRect(r);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        if (!m_backdrop.isNull())
            painter.drawPixmap(r, m_backdrop, r);
        else
            painter.fillRect(r, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    };
    if (!resting.isEmpty()) {
        for (const QRect &r : resting)
            base(r);
        painter.setClipping(false);
        if (!m_restingLayer.draw(painter, resting, c, canvasOffset(), size()))
            stack = area.boundingRect();
    }
    if (!stack.isEmpty()) {
        base(stack);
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
