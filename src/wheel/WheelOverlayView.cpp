#include "wheel/WheelOverlayView.h"

#include "wheel/WheelAnimationTransaction.h"
#include "wheel/WheelDrawing.h"
#include "wheel/WheelLabelHoverTooltip.h"
#include "wheel/WheelMetrics.h"
#include "wheel/WheelOverlayViewModel.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QPaintEngine>
#include <QPainterPath>

#include <cmath>
#include <utility>

WheelOverlayView::WheelOverlayView(WheelOverlayViewModel *viewModel, WheelAppearanceSource appearance,
                                   std::function<double()> clock, QWidget *parent)
    : QWidget(parent), m_viewModel(viewModel), m_appearance(std::move(appearance)), m_clock(std::move(clock))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(false);
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    m_frameTimer.setInterval(16);
    connect(&m_frameTimer, &QTimer::timeout, this, [this] {
        // The opening's first frame, once painted, has had its moment: from here on the
        // frames show now, in all of the window that showed that moment. (A first paint
        // that comes late, on a busy machine, still shows that frame; when it came after
        // the opening had settled, this is the frame that settles it.)
        QRegion dirty;
        if (m_firstFrameTime && m_firstFramePainted) {
            dropFirstFrame();
            dirty = rect();
        }
        // What moved in the last frame and what moves now: a part that has just settled
        // gets its final frame too.
        const QRegion moving = movingRegion();
        dirty += moving + m_lastMoving;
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

double WheelOverlayView::now() const
{
    if (m_clock)
        return m_clock();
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
    return m_animator.state(canvas(), frameTime());
}

bool WheelOverlayView::isAnimating() const
{
    return m_animator.isAnimating(now());
}

void WheelOverlayView::setBackdrop(QPixmap screen)
{
    // Converted where it lies once the pixmap has let go of it.
    QImage image = screen.toImage();
    image.setDevicePixelRatio(screen.isNull() ? 1 : screen.devicePixelRatio());
    screen = QPixmap();
    setBackdrop(std::move(image));
}

void WheelOverlayView::setBackdrop(QImage screen)
{
    if (screen.isNull() && m_screen.isNull())
        return; // nothing behind the window before, nothing now
    takeScreen(std::move(screen));
    composeTakenScreen();
}

void WheelOverlayView::composeTakenScreen()
{
    if (m_backdrop.isNull())
        composeBackdrop(m_lastFolderShown);
    repaintRegion(rect());
}

void WheelOverlayView::takeScreen(QImage screen)
{
    // A frame drawn ahead over the old backdrop shows it no more.
    dropFirstFrame();
    // The old pictures go first: their memory serves the new ones.
    m_backdrop = QImage();
    m_frost = QImage();
    // Kept as it is, copied in device pixels when painted.
    m_backdropRatio = screen.isNull() ? 1 : screen.devicePixelRatio();
    m_screen = std::move(screen);
    if (!m_screen.isNull()) {
        m_screen.setDevicePixelRatio(1);
        if (m_screen.hasAlphaChannel()) {
            // The screen is opaque: what of a copy is not (nothing painted there) shows black.
            QImage opaque(m_screen.size(), QImage::Format_ARGB32_Premultiplied);
            opaque.fill(Qt::black);
            QPainter(&opaque).drawImage(0, 0, m_screen);
            m_screen = opaque;
        } else if (m_screen.format() == QImage::Format_RGB32
                   && m_screen.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied)) {
            // Opaque pixels of 32 bits, taken where they lie (a copy's memory may be
            // another's, which Qt would convert into new memory) with their alpha set: a
            // grab's fourth byte is not always 0xff.
            const int width = m_screen.width();
            for (int y = 0; y < m_screen.height(); ++y) {
                quint32 *row = reinterpret_cast<quint32 *>(m_screen.scanLine(y));
                for (int x = 0; x < width; ++x)
                    row[x] |= 0xff000000u;
            }
        } else {
            m_screen.convertTo(QImage::Format_ARGB32_Premultiplied);
        }
        // Blur a quarter-size copy, stretched back when painted: cheap and soft enough for
        // frosted glass.
        const QSize logical = (QSizeF(m_screen.size()) / m_backdropRatio).toSize();
        m_frost = m_screen.scaled(qMax(1, logical.width() / 4), qMax(1, logical.height() / 4), Qt::IgnoreAspectRatio,
                                  Qt::SmoothTransformation);
        WheelDrawing::blurImage(m_frost, 6);
    }
}

void WheelOverlayView::composeBackdrop(bool withFolderRing)
{
    m_backdrop = QImage();
    if (m_screen.isNull())
        return;
    // The screen as it is, frosted only under the glass itself: the glass's shadows and
    // the hover bubble's, which reach past it, shade the screen there and never replace it.
    // Only the glass's square differs from the screen: that alone is kept apart (a copy of
    // the whole window is memory the opening would have to fault in).
    const QRegion frosted = frostedRegion(withFolderRing, m_backdropRatio);
    const QRect part = frosted.boundingRect() & m_screen.rect();
    m_backdropOrigin = part.topLeft();
    m_backdrop = m_screen.copy(part);
    QPainter p(&m_backdrop);
    p.translate(-m_backdropOrigin);
    p.setClipRegion(frosted);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(m_screen.rect(), m_frost);
}

void WheelOverlayView::modelChanged()
{
    const WheelCanvasView c = canvas();
    const double time = now();
    const bool opening = c.isPresented && !m_lastCanvas.isPresented && WheelAnimationTransaction::current();
    m_animator.sync(c, time);
    if (m_firstFrameTime || (opening && !m_firstFrame.isNull()))
        takeFirstFrame(c, opening, time);
    // The window's shape follows the folder ring and the tooltip's bubble wherever it goes.
    const bool folderShown = c.folderExpansion.has_value();
    const QRect tooltip = tooltipArea(c);
    if (folderShown != m_lastFolderShown && !m_screen.isNull())
        composeBackdrop(folderShown); // the folder ring's glass frosts what lies under it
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

namespace {

// The rectangle of whole device pixels that rect (in transform's coordinates) takes: its
// edges land where Qt puts those of a paint event's region at that ratio (each corner
// rounded on its own).
QRect devicePixels(const QTransform &transform, const QRect &rect, double ratio)
{
    const QTransform toDevice = transform * QTransform::fromScale(ratio, ratio);
    const QPoint topLeft = toDevice.map(QPointF(rect.topLeft())).toPoint();
    const QPoint bottomRight = toDevice.map(QPointF(rect.x() + rect.width(), rect.y() + rect.height())).toPoint();
    return QRect::span(topLeft, bottomRight).adjusted(0, 0, -1, -1);
}

// Whether two canvases draw the same picture in the same state (what an opening's first
// frame drawn ahead may stand for).
bool samePicture(const WheelCanvasView &a, const WheelCanvasView &b)
{
    const auto sameIcons = [](const QHash<QUuid, QIcon> &x, const QHash<QUuid, QIcon> &y) {
        if (x.size() != y.size())
            return false;
        for (auto it = x.cbegin(); it != x.cend(); ++it) {
            const auto other = y.constFind(it.key());
            if (other == y.cend() || other->cacheKey() != it->cacheKey())
                return false;
        }
        return true;
    };
    return a.appearance == b.appearance && a.sectorCount == b.sectorCount && a.slotContents == b.slotContents
           && a.highlightedIndex == b.highlightedIndex && a.runningActionIDs == b.runningActionIDs
           && a.canvasSize == b.canvasSize && a.outerRadius == b.outerRadius && a.identity == b.identity
           && a.showSectorNumbers == b.showSectorNumbers && a.folderExpansion == b.folderExpansion
           && a.folderRingPresented == b.folderRingPresented && a.usesOverlayGeometry == b.usesOverlayGeometry
           && a.isPresented == b.isPresented && a.showsRingOutlines == b.showsRingOutlines
           && a.glassVariant == b.glassVariant && a.centerTextScale == b.centerTextScale
           && a.appearanceMode == b.appearanceMode && a.darkScheme == b.darkScheme
           && a.monitorFigures == b.monitorFigures && sameIcons(a.quickOpenIcons, b.quickOpenIcons);
}

// Whether two states of the animations stand at the same point (the running icons' clock
// aside: a frame drawn ahead shows none).
bool sameMoment(const WheelCanvasAnimationState &a, const WheelCanvasAnimationState &b)
{
    // The opening's time is told by two clocks' readings, so the spring's progress may
    // differ in its last bits; a billionth moves nothing by a pixel.
    const auto near = [](double x, double y) { return std::abs(x - y) <= 1e-9; };
    const auto nearAll = [&](const QList<double> &x, const QList<double> &y) {
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!near(x[i], y[i]))
                return false;
        return true;
    };
    return nearAll(a.groupPresentation, b.groupPresentation) && near(a.ringPresentation, b.ringPresentation)
           && near(a.centrePresentation, b.centrePresentation)
           && nearAll(a.folderGroupPresentation, b.folderGroupPresentation)
           && near(a.folderRingPresentation, b.folderRingPresentation) && nearAll(a.highlight, b.highlight)
           && nearAll(a.folderHighlight, b.folderHighlight) && near(a.centreHighlight, b.centreHighlight)
           && near(a.tooltipOpacity, b.tooltipOpacity);
}

// Whether the canvas's first frame changes with time: a monitor's figures, a running
// action's turning icon.
bool changesWithTime(const WheelCanvasView &canvas)
{
    for (int i = 0; i < canvas.slotContents.size(); ++i) {
        const WheelSlotContent &slot = canvas.slotContents[i];
        if (slot.isAction() && (slot.actionItem().type == ActionType::monitor || canvas.isSlotRunning(i)))
            return true;
    }
    return false;
}

} // namespace

void WheelOverlayView::drawFirstFrameAhead(const WheelCanvasView &canvas, double ratio)
{
    dropFirstFrame();
    if (m_backdrop.isNull() && !m_screen.isNull())
        composeBackdrop(m_lastFolderShown);
    if (changesWithTime(canvas) || ratio <= 0)
        return;
    // The state an opening's first frame shows: the wheel hidden, then shown in the
    // opening's spring, at that one moment (what present() does to the window's own
    // animations).
    WheelCanvasAnimator opening;
    WheelCanvasView hidden = canvas;
    hidden.isPresented = false;
    const double time = now();
    opening.sync(hidden, time);
    {
        WheelAnimationTransaction spring(WheelAnimation::presentSpring());
        opening.sync(canvas, time);
    }
    const WheelCanvasAnimationState state = opening.state(canvas, time);
    // Drawn in the parts the window's first paint draws (what the window's shape shows),
    // each under its own clip: the raster engine's blending may round a step apart
    // across another clip's edges. Kept only over their square, from a corner on whole
    // points that falls on a whole device pixel (a multiple of 4 points, at a ratio of
    // quarters; else the window's corner): the memory of the whole window at ratio 2 took
    // longer to fault in than the drawing.
    const QRegion area = m_shownArea.isEmpty() ? QRegion(rect()) : m_shownArea;
    const QRect bounds = area.boundingRect();
    QPoint corner(bounds.x() / 4 * 4, bounds.y() / 4 * 4);
    QPointF origin = QPointF(corner) * ratio;
    if (origin != QPointF(origin.toPoint()))
        corner = QPoint(), origin = QPointF();
    const QRect device = devicePixels(QTransform(), bounds, ratio);
    QImage frame(device.right() + 1 - origin.toPoint().x(), device.bottom() + 1 - origin.toPoint().y(),
                 QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(ratio);
    frame.fill(Qt::transparent);
    {
        QPainter painter(&frame);
        painter.translate(-corner);
        paintCanvasArea(painter, area, canvas, state);
    }
    // Kept as device pixels, copied as they are (like the backdrop): an image of another
    // ratio would be drawn at its own size.
    frame.setDevicePixelRatio(1);
    m_firstFrame = std::move(frame);
    m_firstFrameOrigin = origin.toPoint();
    m_firstFrameArea = area;
    m_firstFrameCanvas = canvas;
    m_firstFrameState = state;
    m_firstFrameRatio = ratio;
}

void WheelOverlayView::dropFirstFrame()
{
    m_firstFrame = QImage();
    m_firstFrameArea = QRegion();
    m_firstFrameCanvas = WheelCanvasView();
    m_firstFrameTime.reset();
    m_firstFramePainted = false;
}

void WheelOverlayView::takeFirstFrame(const WheelCanvasView &canvas, bool opening, double time)
{
    // Once the opening has had its first frame anything that changes ends it; at the
    // opening the frame drawn ahead is taken when it shows the opening as it begins.
    if (m_firstFrameTime || !opening || !samePicture(canvas, m_firstFrameCanvas)
        || !sameMoment(m_animator.state(canvas, time), m_firstFrameState)) {
        dropFirstFrame();
        return;
    }
    m_firstFrameTime = time;
}

QRegion WheelOverlayView::coveredRegion() const
{
    // The main ring with its shadows, the folder ring with its shadows, the tooltip's
    // bubble with its shadow.
    const WheelCanvasView c = canvas();
    return glassRegion(c.folderExpansion.has_value()) + tooltipShape(c);
}

namespace {

// A disc of radius r around the window's centre (window coordinates, times scale). Made
// once for each radius and scale (an elliptic region of a few hundred rows is costly to
// make, and every opening asks for the same ones). Main thread.
QRegion overlayDisc(double r, double scale)
{
    static QHash<std::pair<double, double>, QRegion> made;
    const auto key = std::make_pair(r, scale);
    if (const auto it = made.constFind(key); it != made.cend())
        return *it;
    const double centre = WheelMetrics::windowSide / 2;
    const QRegion disc(QRectF((centre - r) * scale, (centre - r) * scale, 2 * r * scale, 2 * r * scale).toRect(),
                       QRegion::Ellipse);
    made.insert(key, disc);
    return disc;
}

} // namespace

QRegion WheelOverlayView::glassRegion(bool withFolderRing, double scale)
{
    QRegion region = overlayDisc(WheelMetrics::outerRadius + 16, scale);
    if (withFolderRing)
        region += overlayDisc(WheelMetrics::folderRingOuterRadius + 14, scale);
    return region;
}

QRegion WheelOverlayView::frostedRegion(bool withFolderRing, double scale)
{
    QRegion region = overlayDisc(WheelMetrics::outerRadius, scale);
    if (withFolderRing)
        region += overlayDisc(WheelMetrics::folderRingOuterRadius, scale)
                  - overlayDisc(WheelMetrics::folderRingInnerRadius, scale);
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

QRegion WheelOverlayView::tooltipShape(const WheelCanvasView &canvas)
{
    const auto tip = canvas.hoverTooltip();
    if (!tip)
        return {};
    // The bubble and its soft shadow, rounded as they are drawn (not their rectangle),
    // with every pixel they touch: the region of a polygon takes the pixels whose centres
    // lie inside, so it is grown by one. Never past what a repaint of the bubble reaches.
    const QPainterPath area = WheelLabelHoverTooltip{tip->first, WheelMetrics::hoverTooltipMaxWidth}
                                  .paintedArea(tip->second)
                                  .translated(canvasOffset());
    const QRegion inside(area.toFillPolygon().toPolygon());
    const QRegion grown = inside + inside.translated(1, 0) + inside.translated(-1, 0) + inside.translated(0, 1)
                          + inside.translated(0, -1);
    return grown & tooltipArea(canvas);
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
    m_firstFramePainted = m_firstFrameTime.has_value();
    // A first frame drawn ahead shows the moment the opening began, however late the
    // window was shown: the frames after it come on the frame timer, which has stopped
    // when the opening settled before this paint (a busy machine or X server).
    if (m_firstFramePainted && !m_frameTimer.isActive())
        m_frameTimer.start();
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
    if ((world * QTransform::fromScale(ratio, ratio)).type() > QTransform::TxScale) {
        painter.setClipRect(rect);
        return;
    }
    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    painter.setClipRect(devicePixels(world, rect, ratio));
    painter.setWorldTransform(world);
}

double paintDeviceRatio(const QPainter &painter)
{
    const QPaintDevice *device = painter.paintEngine() && painter.paintEngine()->paintDevice()
                                     ? painter.paintEngine()->paintDevice()
                                     : painter.device();
    return device ? device->devicePixelRatioF() : 1.0;
}

} // namespace

bool WheelOverlayView::copyDevicePixels(QPainter &painter, const QRect &rect, const QImage &image, QPoint origin,
                                        double ratio, double deviceRatio)
{
    const QTransform t = painter.worldTransform();
    if (t.type() > QTransform::TxTranslate || std::abs(deviceRatio - ratio) >= 1e-9)
        return false;
    // In device pixels: a plain copy of rows, each pixel of the image onto the device pixel
    // of the window that lies over it.
    const QRect whole = devicePixels(QTransform(), rect, ratio);
    const QRect source = whole & QRect(origin, image.size());
    if (source.isEmpty())
        return true;
    const QPoint at = devicePixels(t, rect, ratio).topLeft() + (source.topLeft() - whole.topLeft());
    painter.save();
    painter.resetTransform();
    if (ratio != 1)
        painter.scale(1 / ratio, 1 / ratio);
    painter.drawImage(at, image, source.translated(-origin));
    painter.restore();
    return true;
}

void WheelOverlayView::paintArea(QPainter &painter, const QRegion &area)
{
    const WheelCanvasView c = canvas();
    const WheelCanvasAnimationState state = m_animator.state(c, frameTime());
    if (m_firstFrameTime && !m_firstFrame.isNull()) {
        // The opening's first frame, drawn ahead: copied where it may be, else drawn.
        const double deviceRatio = paintDeviceRatio(painter);
        QRegion rest;
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect &r : separateParts(area)) {
            clipTo(painter, r, deviceRatio);
            if ((QRegion(r) - m_firstFrameArea).isEmpty()
                && copyDevicePixels(painter, r, m_firstFrame, m_firstFrameOrigin, m_firstFrameRatio, deviceRatio))
                continue;
            rest += r;
        }
        painter.restore();
        if (!rest.isEmpty())
            paintCanvasArea(painter, rest, c, state);
        return;
    }
    paintCanvasArea(painter, area, c, state);
}

void WheelOverlayView::paintCanvasArea(QPainter &painter, const QRegion &area, const WheelCanvasView &c,
                                       const WheelCanvasAnimationState &state) const
{
    // Each connected part of area as one rectangle. Around each, the whole stack is drawn:
    // a part that does not reach a sector skips it, so a step costs what it changes.
    const QList<QRect> parts = separateParts(area);
    const double deviceRatio = paintDeviceRatio(painter);
    painter.save();
    for (const QRect &r : std::as_const(parts)) {
        clipTo(painter, r, deviceRatio);
        // The screen behind the window (or nothing) replaces what was there.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        if (m_backdrop.isNull()) {
            painter.fillRect(r, Qt::transparent);
        } else if (!copyDevicePixels(painter, r, m_screen, QPoint(), m_backdropRatio, deviceRatio)
                   || !copyDevicePixels(painter, r, m_backdrop, m_backdropOrigin, m_backdropRatio, deviceRatio)) {
            // At another scale: both drawn at the window's (under the part's clip).
            const double scale = 1 / m_backdropRatio;
            painter.drawImage(QRectF(QPointF(), QSizeF(m_screen.size()) * scale), m_screen);
            painter.drawImage(QRectF(QPointF(m_backdropOrigin) * scale, QSizeF(m_backdrop.size()) * scale), m_backdrop);
        }
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.save();
        painter.translate(canvasOffset());
        c.paint(painter, state);
        painter.restore();
    }
    painter.restore();
}

