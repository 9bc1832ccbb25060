/*
 * Keeps a picture of the wheel at rest and copies it instead of drawing the whole wheel again.
 * applies() tells whether a canvas is settled enough for that, draw() renders the picture when it
 * is outdated and copies the asked region from it, and differingRects() names the places where the
 * present state departs from it and has to be drawn live. The three must agree on what rest means:
 * nothing highlighted, the centre lit, no tooltip and no live figures.
 */
#include "wheel/WheelRestingLayer.h"

#include "wheel/WheelCanvasAnimator.h"
#include "wheel/WheelSectorLabel.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Allows for rounding in an animated value: 0.9999999999 counts as settled, 0.999 does not.
bool isOne(double v)
{
    return std::abs(1 - v) <= 1e-9; // the drawing takes no transform and full opacity
}

// The canvas as it rests: nothing lit (so the centre is lit), no tooltip.
WheelCanvasView atRest(WheelCanvasView canvas)
{
    // Clearing the highlights here also keeps them out of the comparison in sameRest(), so moving
    // the pointer over the wheel does not make the picture outdated.
    canvas.highlightedIndex.reset();
    if (canvas.folderExpansion)
        canvas.folderExpansion->highlightedIndex.reset();
    canvas.monitorFigures = nullptr; // live values are never taken from the picture
    return canvas;
}

// Running actions and monitor sectors change with time while nothing else moves, so their place in
// the picture cannot be relied on and is always listed for drawing.
bool isLive(const WheelSlotContent &content, bool running)
{
    WheelSectorLabel label;
    label.content = content;
    return running || label.isMonitor();
}

// The state's lists may be shorter than the canvas has sectors; a missing value counts as not
// highlighted.
double valueAt(const QList<double> &values, int index)
{
    return index >= 0 && index < values.size() ? values[index] : 0;
}

} // namespace

// Highlights and the tooltip do not matter here, since differingRects() covers them. What rules
// the picture out is a ring, centre or sector group still moving or fading, or a state whose group
// count does not fit the canvas.
bool WheelRestingLayer::applies(const WheelCanvasView &canvas, const WheelCanvasAnimationState &state)
{
    if (!canvas.isPresented || !isOne(state.ringPresentation) || !isOne(state.centrePresentation)
        || state.groupPresentation.size() != std::max(canvas.sectorCount, 0))
        return false;
    if (!std::all_of(state.groupPresentation.begin(), state.groupPresentation.end(), isOne))
        return false;
    if (!canvas.folderExpansion)
        return true;
    // A folder ring that is fully open, or fully folded away and not yet dropped.
    const auto rests = [&](double v) { return canvas.folderRingPresented ? isOne(v) : v <= 0.001; };
    return rests(state.folderRingPresentation)
           && std::all_of(state.folderGroupPresentation.begin(), state.folderGroupPresentation.end(), rests);
}

QList<QRect> WheelRestingLayer::differingRects(const WheelCanvasView &canvas, const WheelCanvasAnimationState &state,
                                              QPoint offset)
{
    QList<QRect> region;
    auto add = [&](const QRectF &rect) {
        // Rounds outwards to whole pixels, so a sector's fractional edge is not left showing the
        // picture: a span from 10.3 to 20.6 becomes 10 to 21.
        if (!rect.isEmpty())
            region << rect.translated(offset).toAlignedRect();
    };
    for (int i = 0; i < canvas.sectorCount; ++i) {
        const bool live = i < canvas.slotContents.size() && isLive(canvas.slotContents[i], canvas.isSlotRunning(i));
        // The value and the index are both tested: a sector just entered may still be at 0, and
        // one just left is no longer the index but still fades.
        if (valueAt(state.highlight, i) != 0 || canvas.highlightedIndex == i || live)
            add(WheelCanvasAnimator::sectorRect(canvas, i));
    }
    if (canvas.folderExpansion) {
        const FolderRingExpansion &folder = *canvas.folderExpansion;
        // An empty folder still counts as one item, as an empty wheel counts as one sector.
        const int m = std::max<int>(int(folder.slotContents.size()), 1);
        for (int j = 0; j < m; ++j) {
            const bool live =
                j < folder.slotContents.size() && isLive(folder.slotContents[j], canvas.isFolderSlotRunning(j));
            if (valueAt(state.folderHighlight, j) != 0 || folder.highlightedIndex == j || live)
                add(WheelCanvasAnimator::folderItemRect(canvas, j));
        }
    }
    if (state.centreHighlight <= 0.5) // at rest nothing is lit, so the centre is
        add(WheelCanvasAnimator::centreRect(canvas));
    if (state.tooltipOpacity > 0.001)
        add(WheelCanvasAnimator::tooltipRect(canvas));
    return region;
}

// Both canvases must have gone through atRest() first. A new canvas field that alters the resting
// drawing has to be compared here too, or draw() goes on copying the old picture.
bool WheelRestingLayer::sameRest(const WheelCanvasView &a, const WheelCanvasView &b)
{
    return a.appearance == b.appearance && a.sectorCount == b.sectorCount && a.slotContents == b.slotContents
           && a.runningActionIDs == b.runningActionIDs && a.canvasSize == b.canvasSize
           && a.outerRadius == b.outerRadius && a.identity == b.identity
           && a.showSectorNumbers == b.showSectorNumbers && a.folderExpansion == b.folderExpansion
           && a.folderRingPresented == b.folderRingPresented && a.usesOverlayGeometry == b.usesOverlayGeometry
           && a.isPresented == b.isPresented && a.showsRingOutlines == b.showsRingOutlines
           && a.glassVariant == b.glassVariant && a.centerTextScale == b.centerTextScale
           && a.appearanceMode == b.appearanceMode && a.darkScheme == b.darkScheme;
}

// Returns false before painting anything when a plain copy is impossible, so the caller can draw
// the wheel itself. At ratio 1.5, for example, lround gives 2, the difference is 0.5 and the
// picture is not used.
bool WheelRestingLayer::draw(QPainter &painter, const QRegion &region, const WheelCanvasView &canvas,
                             QPoint offset, QSize size)
{
    // The device the engine really paints on: a widget rendered into an image of another
    // ratio hands its paint event a painter of the widget.
    const QPaintDevice *device = painter.paintEngine() && painter.paintEngine()->paintDevice()
                                     ? painter.paintEngine()->paintDevice()
                                     : painter.device();
    const double dpr = device ? device->devicePixelRatioF() : 1.0;
    const int ratio = int(std::lround(dpr));
    // At a fractional ratio the copy would be resampled: the stack is drawn instead.
    if (ratio < 1 || std::abs(dpr - ratio) > 1e-6 || size.isEmpty())
        return false;
    const WheelCanvasView rest = atRest(canvas);
    // The picture is drawn anew when its size, ratio or place in the window changes, or the wheel
    // at rest looks different; otherwise the call only copies.
    if (m_image.isNull() || m_image.size() != size * ratio || m_image.devicePixelRatio() != dpr
        || m_offset != offset || !sameRest(m_drawn, rest)) {
        // The image is counted in device pixels, so a 400 by 400 view at ratio 2 takes 800 by 800.
        // Setting the ratio lets the painter below go on in window coordinates.
        m_image = QImage(size * ratio, QImage::Format_ARGB32_Premultiplied);
        m_image.setDevicePixelRatio(dpr);
        // A new QImage has undefined contents, and what the wheel leaves uncovered must stay
        // transparent.
        m_image.fill(Qt::transparent);
        QPainter p(&m_image);
        p.translate(offset);
        rest.paint(p, rest.restingState());
        p.end();
        m_drawn = rest;
        m_offset = offset;
    }
    // Rectangle by rectangle, each a plain copy of rows.
    painter.save();
    for (const QRect &rect : region) {
        // Each call replaces the clip of the one before. The save() and restore() around the loop
        // give the caller its own clip back.
        painter.setClipRect(rect);
        // The target is in window coordinates, the source in the image's pixels: at ratio 2 the
        // rectangle at 10, 20 of size 30 by 40 is read from 20, 40 at 60 by 80.
        painter.drawImage(QRectF(rect), m_image,
                          QRectF(rect.x() * ratio, rect.y() * ratio, rect.width() * ratio, rect.height() * ratio));
    }
    painter.restore();
    return true;
}

// The null image alone makes the next draw() render again, so m_offset can keep its value.
void WheelRestingLayer::clear()
{
    m_image = QImage();
    m_drawn = WheelCanvasView();
}
