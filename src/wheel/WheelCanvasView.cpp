#include "wheel/WheelCanvasView.h"

#include "wheel/WheelCenterButtonView.h"
#include "wheel/WheelCenterGlassView.h"
#include "wheel/WheelGeometry.h"
#include "wheel/WheelGlassRing.h"
#include "wheel/WheelGlassRingAbsolute.h"
#include "wheel/WheelLabelHoverTooltip.h"
#include "wheel/WheelMetrics.h"
#include "wheel/WheelPalette.h"
#include "wheel/WheelRingOutlines.h"
#include "wheel/WheelRingSectorShape.h"
#include "wheel/WheelSectorLabel.h"
#include "wheel/WheelSectorShape.h"
#include "wheel/WheelSectorView.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

// A cached drawing as an image of device pixels; offset is where its top-left lies from
// the drawing's bounds (device pixels). A sector's glow, drawn in the frame of the whole
// ring, keeps only the pixels it covers: an eighth of the memory.
struct CachedLayer
{
    QImage image;
    QPoint offset;
};

// One cache for each glass look: the overlay's drawings stay for its next opening, the
// settings preview's go when its window closes.
using LayerCache = QHash<QString, CachedLayer>;

LayerCache &layerCache(WheelGlassStyleVariant variant)
{
    static LayerCache overlay, preview;
    return variant == WheelGlassStyleVariant::settingsPreview ? preview : overlay;
}

// The cache of the canvas being painted (painting happens on the GUI thread only).
WheelGlassStyleVariant paintingVariant = WheelGlassStyleVariant::liveOverlay;

LayerCache &layerCache()
{
    return layerCache(paintingVariant);
}

// The sizes of labels' frames by their look: laying out a label's text only to learn its
// size cost more than copying its picture.
QHash<QString, QSizeF> &labelFrames()
{
    static QHash<QString, QSizeF> frames;
    return frames;
}

// Transparent pixels kept around what a drawing covers: a scaled copy samples its edge
// against them, as it did against the whole untrimmed picture.
constexpr int trimMargin = 2;

// The smallest part of image that holds every pixel that is not fully transparent, with
// trimMargin around it (inside the image); empty when nothing is drawn.
QRect coveredPart(const QImage &image)
{
    int top = image.height(), bottom = -1, left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        int first = -1, last = -1;
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) != 0) {
                first = x;
                break;
            }
        if (first < 0)
            continue;
        for (int x = image.width() - 1; x >= first; --x)
            if (qAlpha(row[x]) != 0) {
                last = x;
                break;
            }
        top = std::min(top, y);
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (bottom < 0)
        return {};
    return QRect(QPoint(left, top), QPoint(right, bottom))
        .adjusted(-trimMargin, -trimMargin, trimMargin, trimMargin)
        .intersected(image.rect());
}

// Whether a cached drawing keeps only the pixels it covers. Copied onto whole pixels a
// trimmed drawing gives the same pixels; scaled or turned (a lit label, the opening
// spring), the raster engine samples pixels near an image's edge on another path, a step
// or two of rounding apart: only a drawing that is seldom transformed is trimmed.
enum class Trim { none, covered };

// A drawing that never changes for its key, rendered once at the device ratio.
void drawCached(QPainter &painter, const QString &key, const QRectF &bounds,
                const std::function<void(QPainter &)> &draw, Trim trim = Trim::none)
{
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QString fullKey = key + QStringLiteral("|%1").arg(dpr);
    auto &cache = layerCache();
    auto it = cache.find(fullKey);
    if (it == cache.end()) {
        QImage full(QSize(qCeil(bounds.width() * dpr), qCeil(bounds.height() * dpr)),
                    QImage::Format_ARGB32_Premultiplied);
        full.setDevicePixelRatio(dpr);
        full.fill(Qt::transparent);
        {
            QPainter p(&full);
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(-bounds.topLeft());
            draw(p);
        }
        const QRect part = trim == Trim::covered ? coveredPart(full) : full.rect();
        CachedLayer layer;
        if (!part.isEmpty()) {
            layer.image = part == full.rect() ? full : full.copy(part);
            layer.image.setDevicePixelRatio(1);
            layer.offset = part.topLeft();
        }
        if (cache.size() > 256)
            cache.clear();
        it = cache.insert(fullKey, layer);
    }
    if (it->image.isNull())
        return;
    // Under a plain translation the picture goes onto whole device pixels: copied, not
    // resampled. It is drawn in device pixels, so that the raster engine sees no scale at
    // all and copies or blends its rows directly (at a ratio it otherwise took the
    // general path of spans, handed to worker threads).
    const QTransform &t = painter.worldTransform();
    if (t.type() <= QTransform::TxTranslate) {
        const QPointF device = t.map(bounds.topLeft()) * dpr;
        const QPoint at(int(std::round(device.x())) + it->offset.x(), int(std::round(device.y())) + it->offset.y());
        painter.save();
        painter.resetTransform();
        if (dpr != 1)
            painter.scale(1 / dpr, 1 / dpr);
        // A copy of whole pixels needs no filtering, and without the hint the raster
        // engine blends the rows directly instead of through its threaded general path.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(at, it->image);
        painter.restore();
        return;
    }
    // Transformed: the picture's own pixel grid, moved to bounds and scaled by the ratio,
    // and the kept part put where it lay in the whole picture (the same mapping of pixels
    // as the whole picture had).
    const auto drawn = [&] {
        painter.save();
        painter.translate(bounds.topLeft());
        if (dpr != 1)
            painter.scale(1 / dpr, 1 / dpr);
        painter.drawImage(QPointF(it->offset), it->image);
        painter.restore();
    };
    if (t.type() != QTransform::TxScale) {
        drawn();
        return;
    }
    // Scaled (a label growing as it lights up): the raster engine hands a call of more
    // than about a hundred spans (rows and their edges) to worker threads and waits for
    // them, which on a busy machine costs more than the pixels. Drawn in bands of a few
    // rows each, clipped to rectangles, every pixel comes out the same on this thread.
    constexpr int bandRows = 24;
    const QRectF target(bounds.topLeft() + QPointF(it->offset) / dpr, QSizeF(it->image.size()) / dpr);
    const QRect device = (t * QTransform::fromScale(dpr, dpr)).mapRect(target).toAlignedRect();
    for (int y = device.top(); y <= device.bottom(); y += bandRows) {
        painter.save();
        painter.resetTransform();
        if (dpr != 1)
            painter.scale(1 / dpr, 1 / dpr);
        painter.setClipRect(QRect(device.left(), y, device.width(), bandRows), Qt::IntersectClip);
        painter.setWorldTransform(t);
        drawn();
        painter.restore();
    }
}

// A filled path, cached as a pixmap of its own bounds.
void drawCachedFill(QPainter &painter, const QString &key, const QPainterPath &path, const QColor &colour)
{
    if (colour.alpha() == 0)
        return;
    const QRectF bounds = path.boundingRect().adjusted(-1, -1, 1, 1);
    drawCached(painter, key + QStringLiteral("|%1").arg(colour.rgba(), 0, 16), bounds,
               [&](QPainter &p) { p.fillPath(path, colour); });
}

// The key of a label's look: everything its drawing depends on.
QString labelKey(const WheelSectorLabel &label, bool dark)
{
    const WheelSlotContent &c = label.content;
    QString content;
    if (c.isAction()) {
        const ActionItem &a = c.actionItem();
        content = QStringLiteral("a|%1|%2|%3|%4").arg(int(ActionType::Value(a.type))).arg(WheelGeometry::shownText(a.label), a.displayIcon(),
                                                                        a.bundleIdentifier.value_or(QString()))
                  + a.content.value_or(QString()).left(256);
    } else if (c.isFolder()) {
        content = QStringLiteral("f|%1|%2").arg(WheelGeometry::shownText(c.wheelFolder().label), c.wheelFolder().icon);
    }
    if (!label.targetIcon.isNull())
        content += QStringLiteral("|icon%1").arg(label.targetIcon.cacheKey());
    // One substitution for all: a "%1" in a label stays part of the label.
    return QStringLiteral("label|%1|%2|%3|%4|%5|%6|%7|%8|%9")
        .arg(content, QString::number(label.sectorCount), QString::number(label.isHighlighted),
             QString::number(label.outerRadius), QString::number(label.innerDeadZoneRatio),
             QString::number(label.labelMidRadius.value_or(-1)), QString::number(label.labelRingThickness.value_or(-1)),
             QString::number(label.contentScale), QString::number(dark));
}

// Paints a label; a label that never moves on its own (not running, not a live monitor)
// is drawn once into a pixmap and reused.
void paintLabel(QPainter &painter, const WheelSectorLabel &label, QPointF at, bool dark, double time)
{
    if (label.isRunning || label.isMonitor()) {
        label.paint(painter, at, dark, time);
        return;
    }
    const QString key = labelKey(label, dark);
    auto frame = labelFrames().constFind(key);
    if (frame == labelFrames().constEnd()) {
        if (labelFrames().size() > 256)
            labelFrames().clear();
        frame = labelFrames().insert(key, label.frameSize() + QSizeF(8, 8));
    }
    const QSizeF size = *frame;
    // The picture is drawn where the label's centre is; its key does not hold the place.
    const QRectF local(-size.width() / 2, -size.height() / 2, size.width(), size.height());
    painter.save();
    painter.translate(at);
    drawCached(painter, key, local, [&](QPainter &p) { label.paint(p, QPointF(0, 0), dark, time); });
    painter.restore();
}

double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

double valueAt(const QList<double> &values, int index, double fallback)
{
    return index >= 0 && index < values.size() ? values[index] : fallback;
}

// Scales about a point.
void scaleAbout(QPainter &painter, QPointF point, double scale)
{
    if (std::abs(scale - 1) < 1e-9)
        return;
    painter.translate(point);
    painter.scale(scale, scale);
    painter.translate(-point);
}

} // namespace

QIcon WheelCanvasView::targetIconOf(const WheelSlotContent &content) const
{
    if (quickOpenIcons.isEmpty() || !content.isAction() || content.actionItem().type != ActionType::openApp)
        return QIcon();
    return quickOpenIcons.value(content.actionItem().id);
}

void WheelCanvasView::clearCaches()
{
    layerCache(WheelGlassStyleVariant::liveOverlay).clear();
    layerCache(WheelGlassStyleVariant::settingsPreview).clear();
    labelFrames().clear();
}

void WheelCanvasView::clearCaches(WheelGlassStyleVariant variant)
{
    layerCache(variant).clear();
}

qint64 WheelCanvasView::cachedBytes()
{
    qint64 bytes = 0;
    for (const auto variant : {WheelGlassStyleVariant::liveOverlay, WheelGlassStyleVariant::settingsPreview})
        for (const CachedLayer &layer : std::as_const(layerCache(variant)))
            bytes += layer.image.sizeInBytes();
    return bytes;
}

QString WheelCanvasView::renderIdentity() const
{
    return appearanceMode + QStringLiteral("-") + (darkScheme ? QStringLiteral("dark") : QStringLiteral("light"));
}

QPointF WheelCanvasView::labelCenter(int index) const
{
    const int n = std::max(sectorCount, 1);
    const double theta = (index + 0.5) * 2 * pi / n - pi / 2;
    const double r = outerRadius * 1.375 / 2;
    return center() + r * QPointF(std::cos(theta), std::sin(theta));
}

QPointF WheelCanvasView::folderLabelCenter(int index) const
{
    if (!folderExpansion)
        return center();
    const int m = std::max<int>(int(folderExpansion->slotContents.size()), 1);
    const double phi = (index + 0.5) * 2 * pi / m - pi / 2;
    const double rM = (folderExpansion->innerRadius + folderExpansion->outerRadius) / 2;
    return center() + rM * QPointF(std::cos(phi), std::sin(phi));
}

bool WheelCanvasView::ringOutlinesVisible() const
{
    return showsRingOutlines && (glassVariant == WheelGlassStyleVariant::settingsPreview || !darkScheme);
}

bool WheelCanvasView::isSlotRunning(int index) const
{
    if (index < 0 || index >= slotContents.size() || !slotContents[index].isAction())
        return false;
    return runningActionIDs.contains(slotContents[index].actionItem().id);
}

bool WheelCanvasView::isFolderSlotRunning(int index) const
{
    if (!folderExpansion || index < 0 || index >= folderExpansion->slotContents.size())
        return false;
    const WheelSlotContent &c = folderExpansion->slotContents[index];
    return c.isAction() && runningActionIDs.contains(c.actionItem().id);
}

QColor WheelCanvasView::sectorFill(int index) const
{
    const bool empty = index >= slotContents.size() || slotContents[index].isEmpty();
    return WheelPalette::sectorFill(darkScheme, false, empty, highlightedIndex == index,
                                    isSlotRunning(index),
                                    glassVariant == WheelGlassStyleVariant::settingsPreview);
}

QColor WheelCanvasView::folderSectorFill(int index) const
{
    const bool empty = !folderExpansion || index >= folderExpansion->slotContents.size()
                       || folderExpansion->slotContents[index].isEmpty();
    const bool highlighted = folderExpansion && folderExpansion->highlightedIndex == index;
    return WheelPalette::sectorFill(darkScheme, false, empty, highlighted, isFolderSlotRunning(index),
                                    glassVariant == WheelGlassStyleVariant::settingsPreview);
}

std::optional<std::pair<QString, QPointF>> WheelCanvasView::hoverTooltip() const
{
    if (appearance != WheelAppearance::overlay)
        return std::nullopt;
    const double W = canvasSize;
    const double R = outerRadius;
    if (folderExpansion && folderExpansion->highlightedIndex
        && *folderExpansion->highlightedIndex < folderExpansion->slotContents.size()) {
        const int j = *folderExpansion->highlightedIndex;
        if (j < 0)
            return std::nullopt;
        const WheelSlotContent &item = folderExpansion->slotContents[j];
        if (item.isEmpty() || (item.isAction() && item.actionItem().type == ActionType::stickyNote))
            return std::nullopt;
        const auto label = item.displayLabel();
        if (!label || label->isEmpty())
            return std::nullopt;
        const int m = std::max<int>(int(folderExpansion->slotContents.size()), 1);
        const double r0 = folderExpansion->innerRadius;
        const double w = std::max(14.0, 2 * r0 * std::sin(pi / m) * 0.68 - 4);
        if (!WheelGeometry::textOverflows(*label, 1, w, 10, QFont::Normal, 1))
            return std::nullopt;
        return std::make_pair(WheelGeometry::shownText(*label),
                              WheelGeometry::pushedAnchor(folderLabelCenter(j), center(), W, 28));
    }
    if (highlightedIndex && *highlightedIndex >= 0 && *highlightedIndex < slotContents.size()) {
        const int i = *highlightedIndex;
        const WheelSlotContent &slot = slotContents[i];
        if (slot.isEmpty() || (slot.isAction() && slot.actionItem().type == ActionType::stickyNote))
            return std::nullopt;
        const auto label = slot.displayLabel();
        if (!label || label->isEmpty() || isSlotRunning(i))
            return std::nullopt;
        const int n = sectorCount;
        const double w = n < 1 ? 48 : std::max(26.0, std::sin(pi / n) * R * 1.375 - 12);
        if (!WheelGeometry::textOverflows(*label, 2, w, 7, QFont::Normal, 1))
            return std::nullopt;
        return std::make_pair(WheelGeometry::shownText(*label),
                              WheelGeometry::pushedAnchor(labelCenter(i), center(), W, 32));
    }
    return std::nullopt;
}

WheelCanvasAnimationState WheelCanvasView::restingState() const
{
    WheelCanvasAnimationState s;
    const double shown = isPresented ? 1 : 0;
    for (int i = 0; i < sectorCount; ++i) {
        s.groupPresentation.append(shown);
        s.highlight.append(highlightedIndex == i ? 1 : 0);
    }
    s.ringPresentation = shown;
    s.centrePresentation = shown;
    const int m = folderExpansion ? std::max<int>(int(folderExpansion->slotContents.size()), 1) : 0;
    for (int j = 0; j < m; ++j) {
        s.folderGroupPresentation.append(folderRingPresented ? 1 : 0);
        s.folderHighlight.append(folderExpansion->highlightedIndex == j ? 1 : 0);
    }
    s.folderRingPresentation = folderRingPresented ? 1 : 0;
    s.centreHighlight = (!highlightedIndex && isPresented) ? 1 : 0;
    s.tooltipOpacity = 1;
    s.time = WheelSectorLabel::referenceTime();
    return s;
}

// What every section of one paint shares.
struct WheelCanvasView::PaintContext
{
    QPainter &painter;
    const WheelCanvasAnimationState &state;
    bool dark = false;
    QPointF centre;
    double outerRadius = 0;
    int sectorCount = 0;
    bool outlines = false;
    QString variantKey;
    QRectF ringFrame; // the glass ring's square, inset included
};

void WheelCanvasView::paint(QPainter &painter, const WheelCanvasAnimationState &state) const
{
    paintingVariant = glassVariant;
    const double ringSide = 2 * outerRadius + 2 * WheelMetrics::layoutInset;
    const QPointF centrePoint = center();
    PaintContext context{painter,
                         state,
                         darkScheme,
                         centrePoint,
                         outerRadius,
                         std::max(sectorCount, 0),
                         ringOutlinesVisible(),
                         glassVariant == WheelGlassStyleVariant::liveOverlay ? QStringLiteral("live")
                                                                             : QStringLiteral("preview"),
                         QRectF(centrePoint.x() - ringSide / 2, centrePoint.y() - ringSide / 2, ringSide,
                                ringSide)};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    paintGlassRing(context);
    for (int index = 0; index < context.sectorCount; ++index)
        paintMainSector(context, index);
    paintRingOutlines(context);
    paintCentre(context);
    if (folderExpansion)
        paintFolderRing(context);
    paintTooltip(context);
    painter.restore();
}

// 1. The glass ring, grown in from 90 %.
void WheelCanvasView::paintGlassRing(PaintContext &context) const
{
    QPainter &painter = context.painter;
    const double presentation = context.state.ringPresentation;
    if (presentation <= 0.001)
        return;
    painter.save();
    painter.setOpacity(std::clamp(presentation, 0.0, 1.0));
    scaleAbout(painter, context.centre, lerp(0.9, 1.0, presentation));
    const QString key = QStringLiteral("ring|%1|%2|%3|%4")
                            .arg(context.dark)
                            .arg(context.variantKey)
                            .arg(context.outlines)
                            .arg(context.outerRadius);
    const double pad = 40;
    drawCached(painter, key, context.ringFrame.adjusted(-pad, -pad, pad, pad), [&](QPainter &p) {
        WheelGlassRing{WheelMetrics::innerDeadZoneRatio, WheelMetrics::layoutInset, context.outlines, glassVariant}.paint(
            p, context.ringFrame, context.dark);
    });
    painter.restore();
}

// 2. One main sector: it turns and grows into place, its fill lights up with the highlight
// under a glow, and its label sits on top.
void WheelCanvasView::paintMainSector(PaintContext &context, int index) const
{
    QPainter &painter = context.painter;
    const int count = context.sectorCount;
    const double presentation = valueAt(context.state.groupPresentation, index, isPresented ? 1 : 0);
    if (presentation <= 0.001)
        return;
    const double highlight = valueAt(context.state.highlight, index, highlightedIndex == index ? 1 : 0);
    const QPainterPath sector =
        WheelSectorShape{index, count, WheelMetrics::innerDeadZoneRatio, WheelMetrics::layoutInset}.path(context.ringFrame);
    // A sector in place that the clip does not reach (a repaint of a few sectors) is
    // skipped whole: its label's layout is the costly part.
    if (std::abs(1 - presentation) <= 1e-9 && painter.hasClipping()
        && !painter.clipBoundingRect().intersects(sector.boundingRect().adjusted(-18, -18, 18, 18)))
        return;
    painter.save();
    painter.setOpacity(std::clamp(presentation, 0.0, 1.0));
    if (std::abs(1 - presentation) > 1e-9) {
        painter.translate(context.centre);
        painter.rotate(-(index + 0.5) * 360.0 / count * (1 - presentation));
        painter.scale(lerp(0.9, 1.0, presentation), lerp(0.9, 1.0, presentation));
        painter.translate(-context.centre);
    }

    const bool empty = index >= slotContents.size() || slotContents[index].isEmpty();
    const bool running = isSlotRunning(index);
    const bool preview = glassVariant == WheelGlassStyleVariant::settingsPreview;
    const QColor idle = WheelPalette::sectorFill(context.dark, false, empty, false, running, preview);
    const QColor lit = WheelPalette::sectorFill(context.dark, false, empty, true, running, preview);
    // The idle fill, with the highlighted fill fading in over it.
    const QString sectorKey = QStringLiteral("sector|%1|%2|%3").arg(index).arg(count).arg(context.outerRadius);
    if (highlight < 0.999)
        drawCachedFill(painter, sectorKey, sector, idle);
    if (highlight > 0.001) {
        painter.save();
        painter.setOpacity(painter.opacity() * std::clamp(highlight, 0.0, 1.0));
        drawCachedFill(painter, sectorKey, sector, lit);
        painter.restore();
        painter.save();
        painter.setOpacity(painter.opacity() * std::clamp(highlight, 0.0, 1.0));
        const QString key = QStringLiteral("glow|%1|%2|%3|%4")
                                .arg(index)
                                .arg(count)
                                .arg(context.dark)
                                .arg(context.outerRadius);
        const double pad = 16;
        drawCached(
            painter, key, context.ringFrame.adjusted(-pad, -pad, pad, pad),
            [&](QPainter &q) {
                WheelSectorSelectionGlow{index, count, WheelMetrics::innerDeadZoneRatio, WheelMetrics::layoutInset}.paint(q, context.ringFrame,
                                                                                               context.dark);
            },
            Trim::covered);
        painter.restore();
    }
    if (!empty) {
        WheelSectorLabel label;
        label.content = slotContents[index];
        label.sectorCount = count;
        label.isRunning = running;
        label.isHighlighted = highlightedIndex == index;
        label.outerRadius = context.outerRadius;
        label.innerDeadZoneRatio = WheelMetrics::innerDeadZoneRatio;
        label.monitorFigures = monitorFigures;
        label.targetIcon = targetIconOf(label.content);
        const QPointF at = labelCenter(index);
        // The label grows a little when lit; while its sector comes in it grows from 85 %.
        const double shown = std::clamp(presentation, 0.0, 1.0);
        const double litScale = 1 + 0.045 * highlight;
        const double scale = shown >= 1 ? litScale : lerp(0.85, litScale, shown);
        painter.save();
        scaleAbout(painter, at, scale);
        paintLabel(painter, label, at, context.dark, context.state.time);
        painter.restore();
    }
    painter.restore();
}

// 3. The ring outlines (settings preview only).
void WheelCanvasView::paintRingOutlines(PaintContext &context) const
{
    const double presentation = context.state.ringPresentation;
    if (!showsRingOutlines || glassVariant != WheelGlassStyleVariant::settingsPreview || presentation <= 0.001)
        return;
    QPainter &painter = context.painter;
    painter.save();
    painter.setOpacity(std::clamp(presentation, 0.0, 1.0));
    scaleAbout(painter, context.centre, lerp(0.9, 1.0, presentation));
    WheelRingOutlines{context.sectorCount, context.centre, context.outerRadius, WheelMetrics::innerDeadZoneRatio * context.outerRadius,
                      WheelPalette::outlineColor(context.dark, true), WheelMetrics::outlineLineWidth}
        .paint(painter);
    painter.restore();
}

// 4. The centre: its glass and the button with the profile and preset names.
void WheelCanvasView::paintCentre(PaintContext &context) const
{
    const double presentation = context.state.centrePresentation;
    if (presentation <= 0.001)
        return;
    QPainter &painter = context.painter;
    const QPointF c = context.centre;
    const bool centreLit = context.state.centreHighlight > 0.5;
    const double reach = centerDiameter() / 2 + 30;
    if (std::abs(1 - presentation) <= 1e-9 && painter.hasClipping()
        && !painter.clipBoundingRect().intersects(QRectF(c.x() - reach, c.y() - reach, 2 * reach, 2 * reach)))
        return;
    painter.save();
    painter.setOpacity(std::clamp(presentation, 0.0, 1.0));
    scaleAbout(painter, c, lerp(0.9, 1.0, presentation));
    const double diameter = centerDiameter();
    const QString key = QStringLiteral("centre|%1|%2|%3|%4|%5")
                            .arg(context.dark)
                            .arg(context.variantKey)
                            .arg(context.outlines)
                            .arg(centreLit)
                            .arg(diameter);
    const double pad = 30;
    drawCached(painter, key,
               QRectF(c.x() - diameter / 2 - pad, c.y() - diameter / 2 - pad, diameter + 2 * pad,
                      diameter + 2 * pad),
               [&](QPainter &p) {
                   WheelCenterGlassView{diameter, centreLit, 1, context.outlines, glassVariant}.paint(p, c,
                                                                                                    context.dark);
               });
    // The names too are drawn once and copied: laying out and drawing their text on every
    // repaint near the centre cost more than all the rest of it.
    const QString namesKey = QStringLiteral("names|%1|%2|%3|%4|%5|%6|%7")
                                 .arg(identity.presetName, identity.appName, QString::number(context.dark),
                                      context.variantKey, QString::number(centreLit),
                                      QString::number(centerTextScale), QString::number(diameter));
    // A whole-number reach keeps the text on the same pixel grid as when drawn directly.
    const double names = std::ceil(diameter / 2) + 4;
    drawCached(painter, namesKey, QRectF(c.x() - names, c.y() - names, 2 * names, 2 * names),
               [&](QPainter &p) {
                   WheelCenterButtonView{diameter, identity, centreLit, centerTextScale, 1, context.outlines,
                                         glassVariant}
                       .paint(p, c, context.dark, true);
               });
    painter.restore();
}

// 5. The open folder's ring: its glass, then each of its items.
void WheelCanvasView::paintFolderRing(PaintContext &context) const
{
    const FolderRingExpansion &folder = *folderExpansion;
    QPainter &painter = context.painter;
    const double innerRadius = folder.innerRadius;
    const double outerRadius = folder.outerRadius;
    const double presentation = context.state.folderRingPresentation;
    if (presentation > 0.001) {
        const QPointF c = context.centre;
        const QRectF canvas(0, 0, canvasSize, canvasSize);
        painter.save();
        painter.setOpacity(std::clamp(presentation, 0.0, 1.0));
        scaleAbout(painter, c, lerp(0.9, 1.0, presentation));
        const QString key = QStringLiteral("folder|%1|%2|%3|%4")
                                .arg(context.dark)
                                .arg(context.variantKey)
                                .arg(innerRadius)
                                .arg(outerRadius);
        const double pad = 40;
        drawCached(painter, key,
                   QRectF(c.x() - outerRadius - pad, c.y() - outerRadius - pad, 2 * (outerRadius + pad),
                          2 * (outerRadius + pad)),
                   [&](QPainter &p) {
                       WheelGlassRingAbsolute{innerRadius, outerRadius, glassVariant}.paint(p, canvas, context.dark);
                   });
        painter.restore();
    }
    const int itemSlots = std::max<int>(int(folder.slotContents.size()), 1);
    for (int index = 0; index < itemSlots; ++index)
        paintFolderItem(context, index);
}

// One item of the folder ring, turning into place like a main sector.
void WheelCanvasView::paintFolderItem(PaintContext &context, int index) const
{
    const FolderRingExpansion &folder = *folderExpansion;
    QPainter &painter = context.painter;
    const QPointF c = context.centre;
    const int itemCount = int(folder.slotContents.size());
    const int itemSlots = std::max(itemCount, 1);
    const double innerRadius = folder.innerRadius;
    const double outerRadius = folder.outerRadius;
    const double midRadius = (innerRadius + outerRadius) / 2;
    const double presentation =
        valueAt(context.state.folderGroupPresentation, index, folderRingPresented ? 1 : 0);
    if (presentation <= 0.001)
        return;
    const double highlight =
        valueAt(context.state.folderHighlight, index, folder.highlightedIndex == index ? 1 : 0);
    const QRectF canvas(0, 0, canvasSize, canvasSize);
    const QPainterPath shape = WheelRingSectorShape{index, itemSlots, outerRadius, innerRadius}.path(canvas);
    if (std::abs(1 - presentation) <= 1e-9 && painter.hasClipping()
        && !painter.clipBoundingRect().intersects(shape.boundingRect().adjusted(-8, -8, 8, 8)))
        return;
    painter.save();
    painter.setOpacity(std::clamp(presentation, 0.0, 1.0));
    if (std::abs(1 - presentation) > 1e-9) {
        painter.translate(c);
        painter.rotate(-(index + 0.5) * 360.0 / itemSlots * (1 - presentation));
        painter.scale(lerp(0.9, 1.0, presentation), lerp(0.9, 1.0, presentation));
        painter.translate(-c);
    }
    // While the group turns into place its label stays inside its sector.
    if (std::abs(1 - presentation) > 0.001)
        painter.setClipPath(shape, Qt::IntersectClip);
    const bool empty = index >= itemCount || folder.slotContents[index].isEmpty();
    const bool running = isFolderSlotRunning(index);
    const QColor idle = WheelPalette::sectorFill(context.dark, false, empty, false, running, false);
    const QColor lit = WheelPalette::sectorFill(context.dark, false, empty, true, running, false);
    const QString itemKey =
        QStringLiteral("item|%1|%2|%3|%4").arg(index).arg(itemSlots).arg(innerRadius).arg(outerRadius);
    if (highlight < 0.999)
        drawCachedFill(painter, itemKey, shape, idle);
    if (highlight > 0.001) {
        painter.save();
        painter.setOpacity(painter.opacity() * std::clamp(highlight, 0.0, 1.0));
        drawCachedFill(painter, itemKey, shape, lit);
        painter.restore();
    }
    if (!empty) {
        WheelSectorLabel label;
        label.content = folder.slotContents[index];
        label.sectorCount = itemSlots;
        label.isRunning = running;
        label.isHighlighted = folder.highlightedIndex == index;
        label.outerRadius = outerRadius;
        label.innerDeadZoneRatio = outerRadius > 0 ? innerRadius / outerRadius : 0;
        label.labelMidRadius = midRadius;
        label.labelInnerRadius = innerRadius;
        label.labelRingThickness = outerRadius - innerRadius;
        label.monitorFigures = monitorFigures;
        label.targetIcon = targetIconOf(label.content);
        const double angle = (index + 0.5) * 2 * pi / itemSlots - pi / 2;
        const QPointF at = c + midRadius * QPointF(std::cos(angle), std::sin(angle));
        painter.save();
        scaleAbout(painter, at, 1 + 0.045 * highlight);
        paintLabel(painter, label, at, context.dark, context.state.time);
        painter.restore();
    }
    painter.restore();
}

// 6. The tooltip of a cut label, above everything.
void WheelCanvasView::paintTooltip(PaintContext &context) const
{
    const auto tip = hoverTooltip();
    if (!tip || context.state.tooltipOpacity <= 0.001)
        return;
    QPainter &painter = context.painter;
    painter.save();
    painter.setOpacity(std::clamp(context.state.tooltipOpacity, 0.0, 1.0));
    WheelLabelHoverTooltip{tip->first, WheelMetrics::hoverTooltipMaxWidth}.paint(painter, tip->second, context.dark);
    painter.restore();
}
