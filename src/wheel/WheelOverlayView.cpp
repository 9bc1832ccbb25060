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
        const QRect moving = movingRect();
        if (!moving.isEmpty())
            update(moving);
        if (!isAnimating()) {
            m_frameTimer.stop();
            update(); // the final frame of every movement, in full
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

QRect WheelOverlayView::movingRect() const
{
    const QRectF moving = m_animator.movingRect(canvas(), now());
    if (moving.isEmpty())
        return {};
    return moving.translated(WheelMetrics::windowMargin, WheelMetrics::windowMargin).toAlignedRect() & rect();
}

void WheelOverlayView::repaintChanged(const WheelCanvasView &before, const WheelCanvasView &after)
{
    // A step of the pointer that only moves the highlight repaints the two sectors and
    // the centre; anything else repaints the whole window.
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
                                && b.darkScheme == a.darkScheme && b.appearanceMode == a.appearanceMode
                                && before.hoverTooltip() == after.hoverTooltip();
    if (!onlyHighlights) {
        update();
        return;
    }
    QRectF dirty;
    if (before.highlightedIndex != after.highlightedIndex)
        dirty |= WheelCanvasAnimator::highlightRect(after, before.highlightedIndex)
                 | WheelCanvasAnimator::highlightRect(after, after.highlightedIndex);
    if (fb != fa)
        dirty |= WheelCanvasAnimator::folderItemRect(after, fb) | WheelCanvasAnimator::folderItemRect(after, fa);
    if (!dirty.isEmpty())
        update(dirty.translated(WheelMetrics::windowMargin, WheelMetrics::windowMargin).toAlignedRect() & rect());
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
    QPainter painter(this);
    const QRect area = event->rect();
    painter.setClipRect(area);
    if (!m_backdrop.isNull()) {
        painter.drawPixmap(area, m_backdrop, area);
    } else {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(area, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    painter.translate(WheelMetrics::windowMargin, WheelMetrics::windowMargin);
    const WheelCanvasView c = canvas();
    c.paint(painter, m_animator.state(c, now()));
    painter.end();
    Q_EMIT framePainted();
}
