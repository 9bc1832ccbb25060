/*
 * Keeps a channel for each value that can move and samples them all against the caller's clock.
 * sync() compares the canvas with the channels' targets and starts or skips movements; it also
 * sizes the lists, so it has to run before state() or movingRegion() can match a changed canvas.
 * state() turns the channels into numbers for painting, while isAnimating() and movingRegion()
 * tell whether and where another frame is needed. The static rectangles use the same margins as
 * the clip tests in WheelCanvasView's painting, so the two must change together.
 */
#include "wheel/WheelCanvasAnimator.h"

#include "wheel/WheelAnimationTransaction.h"
#include "wheel/WheelSectorLabel.h"

#include "wheel/WheelLabelHoverTooltip.h"
#include "wheel/WheelMetrics.h"
#include "wheel/WheelRingSectorShape.h"
#include "wheel/WheelSectorShape.h"

#include <QtMath>

#include <algorithm>

double WheelCanvasAnimator::Channel::value(double now) const
{
    if (!curve)
        return to;
    // During the delay the time is negative and progress is 0, so the channel waits at from.
    return from + (to - from) * curve->progress(now - start - delay);
}

bool WheelCanvasAnimator::Channel::settled(double now) const
{
    // The delay counts as movement, so a staggered sector still waiting for its turn keeps the
    // frames coming.
    return !curve || now - start - delay >= curve->duration;
}

void WheelCanvasAnimator::Channel::jump(double v)
{
    from = to = v;
    curve = nullptr;
}

void WheelCanvasAnimator::Channel::retarget(double target, double now,
                                            const WheelAnimation::Curve &c, double d)
{
    // Has to come first, as value() reads the fields overwritten below. A movement reversed
    // halfway thus carries on from where it stands instead of leaping to an end.
    from = value(now);
    to = target;
    start = now;
    delay = d;
    curve = &c;
}

void WheelCanvasAnimator::syncPresentation(QList<Channel> &groups, Channel &ring, Channel *centre,
                                           int count, bool presented, bool &last, bool &known,
                                           double now, double lead)
{
    const double target = presented ? 1 : 0;
    // A group that appears (a new layout) starts where the others were before the change.
    while (groups.size() < count) {
        Channel c;
        c.jump(known ? (last ? 1 : 0) : target);
        groups.append(c);
    }
    groups.resize(count);
    // A repeated sync with the same state must not restart a movement under way.
    if (known && presented == last)
        return;
    const WheelAnimation::Curve *transaction = WheelAnimationTransaction::current();
    // The first sync has no earlier state to move from, so it jumps even inside a transaction. The
    // transaction only decides whether to animate; the curves are chosen below.
    if (!known || !transaction) {
        for (Channel &c : groups)
            c.jump(target);
        ring.jump(target);
        if (centre)
            centre->jump(target);
    } else {
        // An opening starts its clock one frame early: the spring's first frame would be
        // all but transparent, so the window would map and show nothing for a frame.
        const double start = presented ? now - lead : now;
        // Opening runs from the first sector to the last, folding from the last to the first. With
        // 8 sectors the last opens 56 ms after the first, and on folding the first leaves 35 ms
        // after the last.
        for (int i = 0; i < count; ++i) {
            if (presented)
                groups[i].retarget(1, start, WheelAnimation::presentSpring(), 0.008 * i);
            else
                groups[i].retarget(0, now, WheelAnimation::dismiss(), 0.005 * std::max(0, count - 1 - i));
        }
        // The ring and the centre use the spring in both directions; only the groups fold with the
        // dismiss curve.
        ring.retarget(target, start, WheelAnimation::presentSpring(), 0);
        if (centre)
            centre->retarget(target, start, WheelAnimation::presentSpring(), 0);
    }
    last = presented;
    known = true;
}

void WheelCanvasAnimator::sync(const WheelCanvasView &canvas, double now)
{
    // A negative count would break the resizing of the lists.
    const int n = std::max(canvas.sectorCount, 0);
    syncPresentation(m_groups, m_ring, &m_centre, n, canvas.isPresented, m_presented,
                     m_presentedKnown, now, openingLead);

    // An open folder without items still has one slot, as in the painting code.
    const int m = canvas.folderExpansion
                      ? std::max<int>(int(canvas.folderExpansion->slotContents.size()), 1)
                      : 0;
    // A closed folder counts as known and hidden, so the next one opened starts its groups at 0
    // and can fan out. Were it unknown, the ring would jump into place.
    if (!canvas.folderExpansion) {
        m_folderGroups.clear();
        m_folderRing.jump(0);
        m_folderPresented = false;
        m_folderKnown = true;
    } else {
        syncPresentation(m_folderGroups, m_folderRing, nullptr, m, canvas.folderRingPresented,
                         m_folderPresented, m_folderKnown, now, 0);
    }

    // Highlights fade in and out.
    auto syncHighlight = [&](QList<Channel> &channels, int count, std::optional<int> index,
                             std::optional<int> &last) {
        while (channels.size() < count) {
            Channel c;
            c.jump(0);
            channels.append(c);
        }
        // Drops channels beyond the new count, so list positions keep matching sector indexes.
        channels.resize(count);
        for (int i = 0; i < count; ++i) {
            const double target = index == i ? 1 : 0;
            // Compares with the target, not the present value: a fade already heading there keeps
            // its clock.
            if (channels[i].to != target)
                channels[i].retarget(target, now, WheelAnimation::labelFade(), 0);
        }
        last = index;
    };
    syncHighlight(m_highlight, n, canvas.highlightedIndex, m_lastHighlight);
    syncHighlight(m_folderHighlight, m,
                  canvas.folderExpansion ? canvas.folderExpansion->highlightedIndex : std::nullopt,
                  m_lastFolderHighlight);
    // The centre lights up when the wheel is shown and no main sector is highlighted.
    const double centreTarget = (!canvas.highlightedIndex && canvas.isPresented) ? 1 : 0;
    if (m_centreHighlight.to != centreTarget)
        m_centreHighlight.retarget(centreTarget, now, WheelAnimation::labelFade(), 0);

    const auto tip = canvas.hoverTooltip();
    const QString text = tip ? tip->first : QString();
    // A new text starts again from transparent, and an empty one vanishes without a fade. The same
    // text at another place keeps its opacity, since only the text is compared.
    if (text != m_lastTooltip) {
        m_tooltip.jump(0);
        if (!text.isEmpty())
            m_tooltip.retarget(1, now, WheelAnimation::labelFade(), 0);
        m_lastTooltip = text;
    }

    // Worked out afresh on each sync, and false while the wheel is hidden, so a running action
    // does not keep a hidden wheel repainting.
    m_hasRunning = false;
    if (canvas.isPresented && !canvas.runningActionIDs.isEmpty()) {
        for (const WheelSlotContent &c : canvas.slotContents)
            if (c.isAction() && canvas.runningActionIDs.contains(c.actionItem().id))
                m_hasRunning = true;
        if (canvas.folderExpansion)
            for (const WheelSlotContent &c : canvas.folderExpansion->slotContents)
                if (c.isAction() && canvas.runningActionIDs.contains(c.actionItem().id))
                    m_hasRunning = true;
    }
}

// Only samples the channels and changes nothing, so it can be asked for any number of times
// between syncs. List positions are sector indexes.
WheelCanvasAnimationState WheelCanvasAnimator::state(const WheelCanvasView &canvas, double now) const
{
    WheelCanvasAnimationState s;
    for (const Channel &c : m_groups)
        s.groupPresentation.append(c.value(now));
    s.ringPresentation = m_ring.value(now);
    s.centrePresentation = m_centre.value(now);
    for (const Channel &c : m_folderGroups)
        s.folderGroupPresentation.append(c.value(now));
    s.folderRingPresentation = m_folderRing.value(now);
    for (const Channel &c : m_highlight)
        s.highlight.append(c.value(now));
    for (const Channel &c : m_folderHighlight)
        s.folderHighlight.append(c.value(now));
    s.centreHighlight = m_centreHighlight.value(now);
    s.tooltipOpacity = m_tooltip.value(now);
    // Taken from the labels' own clock, not from now, just as restingState() does.
    s.time = WheelSectorLabel::referenceTime();
    Q_UNUSED(canvas);
    return s;
}

bool WheelCanvasAnimator::isAnimating(double now) const
{
    // A running icon moves without a channel, so settled channels alone do not end the animation.
    if (m_hasRunning)
        return true;
    auto moving = [now](const QList<Channel> &list) {
        return std::any_of(list.begin(), list.end(), [now](const Channel &c) { return !c.settled(now); });
    };
    return moving(m_groups) || moving(m_folderGroups) || moving(m_highlight)
           || moving(m_folderHighlight) || !m_ring.settled(now) || !m_centre.settled(now)
           || !m_folderRing.settled(now) || !m_centreHighlight.settled(now) || !m_tooltip.settled(now);
}

QRectF WheelCanvasAnimator::sectorRect(const WheelCanvasView &canvas, int index)
{
    if (index < 0 || index >= canvas.sectorCount)
        return {};
    const QPointF c = canvas.center();
    // The inset is added here because the shape takes it off again, which leaves the canvas's
    // outer radius. This is the same square as the ring frame used in painting.
    const double side = 2 * canvas.outerRadius + 2 * WheelMetrics::layoutInset;
    const QRectF frame(c.x() - side / 2, c.y() - side / 2, side, side);
    const QRectF sector =
        WheelSectorShape{index, canvas.sectorCount, WheelMetrics::innerDeadZoneRatio, WheelMetrics::layoutInset}.path(frame).boundingRect();
    return sector.adjusted(-18, -18, 18, 18); // glow, its soft shadow and the grown label
}

QRectF WheelCanvasAnimator::centreRect(const WheelCanvasView &canvas)
{
    // The centre's glass is drawn with a margin of 30 for its glow and shadow.
    const QPointF c = canvas.center();
    const double d = canvas.centerDiameter() / 2 + 30;
    return {c.x() - d, c.y() - d, 2 * d, 2 * d};
}

QRectF WheelCanvasAnimator::folderItemRect(const WheelCanvasView &canvas, std::optional<int> index)
{
    // A missing folder or index gives an empty rectangle, which movingRegion() leaves out.
    if (!canvas.folderExpansion || !index || *index < 0)
        return {};
    const FolderRingExpansion &fx = *canvas.folderExpansion;
    const int m = std::max<int>(int(fx.slotContents.size()), 1);
    if (*index >= m)
        return {};
    const QRectF full(0, 0, canvas.canvasSize, canvas.canvasSize);
    return WheelRingSectorShape{*index, m, fx.outerRadius, fx.innerRadius}.path(full).boundingRect().adjusted(-8, -8, 8, 8);
}

QRectF WheelCanvasAnimator::tooltipRect(const WheelCanvasView &canvas)
{
    const auto tip = canvas.hoverTooltip();
    if (!tip)
        return {};
    const QSizeF size = WheelLabelHoverTooltip{tip->first, WheelMetrics::hoverTooltipMaxWidth}.size();
    // The box is centred on the tooltip's anchor. A size of 100 by 20 grows to 132 by 54.
    QRectF box(QPointF(), size);
    box.moveCenter(tip->second);
    return box.adjusted(-16, -16, 16, 18); // its soft shadow, 2 lower
}

QRegion WheelCanvasAnimator::everything(const WheelCanvasView &canvas, QPoint offset)
{
    // The offset counts as a margin on both sides: a canvas of 400.5 at offset 10 gives 421.
    return QRect(0, 0, qCeil(canvas.canvasSize) + 2 * offset.x(), qCeil(canvas.canvasSize) + 2 * offset.y());
}

QRegion WheelCanvasAnimator::movingRegion(const WheelCanvasView &canvas, double now, QPoint offset) const
{
    auto moving = [now](const QList<Channel> &list) {
        return std::any_of(list.begin(), list.end(), [now](const Channel &c) { return !c.settled(now); });
    };
    // Groups turn and scale about the centre, sweeping over places outside their resting sectors,
    // so partial rectangles would not cover them.
    if (moving(m_groups) || moving(m_folderGroups) || !m_ring.settled(now) || !m_centre.settled(now)
        || !m_folderRing.settled(now))
        return everything(canvas, offset);
    QRegion region;
    auto add = [&](const QRectF &rect) {
        if (!rect.isEmpty())
            region += rect.translated(offset).toAlignedRect();
    };
    // A sector with a running action is added even when its highlight is settled, because its icon
    // changes with time.
    for (int i = 0; i < m_highlight.size(); ++i)
        if (!m_highlight[i].settled(now) || (m_hasRunning && canvas.isSlotRunning(i)))
            add(sectorRect(canvas, i));
    for (int j = 0; j < m_folderHighlight.size(); ++j)
        if (!m_folderHighlight[j].settled(now) || (m_hasRunning && canvas.isFolderSlotRunning(j)))
            add(folderItemRect(canvas, j));
    if (!m_centreHighlight.settled(now))
        add(centreRect(canvas));
    if (!m_tooltip.settled(now))
        add(tooltipRect(canvas));
    return region;
}
