/*
 * Maps points to wheel sectors, places the overlay window and a callout's anchor, and measures
 * label text. The hit tests check the radius first and leave the angle to angleSectorIndex,
 * refusing a count below 1 before it divides by count. Placement works on a plain list of screens,
 * which one overload takes from its caller and the other fills from Qt. Nothing is kept between
 * calls, but the font and screen lookups need the QGuiApplication to exist.
 */
#include "wheel/WheelGeometry.h"

#include "wheel/WheelMetrics.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace WheelGeometry {

namespace {
constexpr double twoPi = 2 * std::numbers::pi;
}

double clockAngle(QPointF point, QPointF centre)
{
    const QPointF d = point - centre;
    // atan2 is 0 at 3 o'clock and, with y downward, grows clockwise, so a quarter turn moves the
    // zero to 12 o'clock. The sum lies between -pi/2 and 3pi/2, so adding one turn is enough: d =
    // (-1, -1) gives -pi/4, which becomes 7pi/4.
    double angle = std::atan2(d.y(), d.x()) + std::numbers::pi / 2;
    if (angle < 0)
        angle += twoPi;
    return angle;
}

int angleSectorIndex(int count, QPointF point, QPointF centre)
{
    const double angle = clockAngle(point, centre);
    const double raw = std::floor(angle / (twoPi / count));
    // With 8 sectors a point at 3 o'clock gives (pi/2) / (pi/4) = 2. The negated test also sends
    // NaN to sector 0, since NaN must not reach the int cast.
    if (!(raw >= 1))
        return 0;
    // An angle a hair below a full turn can round up to count itself, one past the last sector.
    if (raw > count - 1)
        return count - 1;
    return int(raw);
}

std::optional<int> sectorIndex(int count, bool ignoresOuterRadius,
                               std::optional<double> innerRadius, QPointF point,
                               QPointF centre, double outerRadius, double innerDeadZoneRatio)
{
    if (count < 1)
        return std::nullopt;
    // An explicit inner radius wins over the ratio. Points exactly on the inner or outer radius
    // still hit.
    const double inner = innerRadius.value_or(innerDeadZoneRatio * outerRadius);
    const QPointF d = point - centre;
    const double distance = std::hypot(d.x(), d.y());
    if (distance < inner)
        return std::nullopt;
    if (distance > outerRadius && !ignoresOuterRadius)
        return std::nullopt;
    return angleSectorIndex(count, point, centre);
}

// Differs from sectorIndex only in taking the inner radius as an absolute length.
std::optional<int> ringSectorIndex(int count, bool ignoresOuterRadius, QPointF point,
                                   QPointF centre, double outerRadius, double innerRadius)
{
    if (count <= 0)
        return std::nullopt;
    const QPointF d = point - centre;
    const double distance = std::hypot(d.x(), d.y());
    if (distance < innerRadius)
        return std::nullopt;
    if (distance > outerRadius && !ignoresOuterRadius)
        return std::nullopt;
    return angleSectorIndex(count, point, centre);
}

std::optional<int> editorSectorIndex(int count, QPointF point, double canvasSide)
{
    const double side = 2 * WheelMetrics::outerRadius + 8;
    const double originXY = (canvasSide - side) / 2;
    // The side cancels out, so the centre is the middle of the canvas; the radius below comes to
    // outerRadius + 4 - layoutInset.
    const QPointF centre(originXY + side / 2, originXY + side / 2);
    const double radius = side / 2 - WheelMetrics::layoutInset;
    // The tolerances widen the band both ways, inward here and outward in the call. The ratio
    // passed along has no effect there, because inner is always given.
    double inner = WheelMetrics::innerDeadZoneRatio * radius - WheelMetrics::editorInnerHitTolerance;
    if (inner <= 0)
        inner = 0;
    return sectorIndex(count, false, inner, point, centre,
                       radius + WheelMetrics::editorOuterHitTolerance, WheelMetrics::innerDeadZoneRatio);
}

int screenIndexContaining(QPointF point, const QList<ScreenArea> &screens, int primaryIndex)
{
    // Where frames overlap, the earlier screen in the list wins.
    for (int i = 0; i < screens.size(); ++i) {
        const QRectF &f = screens[i].frame;
        // Half-open test, like the platform's mouse-in-rectangle for a screen frame.
        if (point.x() >= f.left() && point.x() < f.right() && point.y() >= f.top()
            && point.y() < f.bottom())
            return i;
    }
    if (primaryIndex >= 0 && primaryIndex < screens.size())
        return primaryIndex;
    return -1;
}

QPointF overlayWindowOrigin(QPointF point, const QList<ScreenArea> &screens, int primaryIndex)
{
    const double margin = WheelMetrics::windowMargin;
    const double canvas = WheelMetrics::canvasSide;
    const double half = WheelMetrics::windowSide / 2;
    QPointF origin = point - QPointF(half, half);
    const int index = screenIndexContaining(point, screens, primaryIndex);
    if (index < 0)
        return origin;
    const QRectF visible = screens[index].visibleFrame;

    // Both shifts of an axis use the unshifted canvas edge; they add up only when the
    // visible area is narrower than the canvas.
    const double left = origin.x() + margin;
    // If the canvas would start 30 pixels left of the visible area, x grows by 30. The margin is
    // left out of the test, so only the canvas is held inside.
    double x = origin.x();
    if (visible.left() > left)
        x += visible.left() - left;
    if (visible.right() < left + canvas)
        x -= (left + canvas) - visible.right();

    const double top = origin.y() + margin;
    double y = origin.y();
    if (visible.top() > top)
        y += visible.top() - top;
    if (visible.bottom() < top + canvas)
        y -= (top + canvas) - visible.bottom();
    return {x, y};
}

QList<ScreenArea> currentScreens(int *primaryIndex)
{
    QList<ScreenArea> result;
    int primary = -1;
    const QScreen *primaryScreen = QGuiApplication::primaryScreen();
    const auto screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        // Read before the append, the size is the index this screen is about to get. Without a
        // primary screen the result stays -1.
        if (screen == primaryScreen)
            primary = int(result.size());
        result.append({QRectF(screen->geometry()), QRectF(screen->availableGeometry())});
    }
    if (primaryIndex)
        *primaryIndex = primary;
    return result;
}

QPointF overlayWindowOrigin(QPointF point)
{
    int primary = -1;
    const auto screens = currentScreens(&primary);
    return overlayWindowOrigin(point, screens, primary);
}

// Tries a point pushed away from the centre, then one pulled 0.55 of the distance towards it, then
// clamps the point itself. With a 400 canvas, centre (200, 200), point (340, 200) and push 40, x =
// 380 is past 364, so the second try gives x = 318.
QPointF pushedAnchor(QPointF point, QPointF centre, double canvasSide, double pushDistance)
{
    const QPointF d = point - centre;
    const double g = std::hypot(d.x(), d.y());
    // A point on the centre has no direction, and dividing by zero would spread NaN; both tries
    // then use the point unmoved.
    const QPointF u = g > 0 ? d / g : QPointF();
    const double lo = 36;
    const double hi = canvasSide - 36;
    auto inside = [&](QPointF p) {
        return p.x() >= lo && p.x() < hi && p.y() >= lo && p.y() < hi;
    };
    const QPointF first = g > 0 ? point + pushDistance * u : point;
    if (inside(first))
        return first;
    const QPointF second = g > 0 ? point - 0.55 * pushDistance * u : point;
    if (inside(second))
        return second;
    // On a canvas under 72 wide hi is below lo; this nesting then yields hi, whereas std::clamp
    // would be undefined.
    return {std::min(std::max(point.x(), lo), hi), std::min(std::max(point.y(), lo), hi)};
}

QFont systemFont(double pixelSize, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    // Sizes are logical pixels; QFont's point size depends on the logical DPI.
    double dpi = 96;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        dpi = screen->logicalDotsPerInchY();
    if (dpi <= 0)
        dpi = 96;
    // 13 pixels at 96 dpi become 9.75 points. The floor keeps the size positive, as QFont
    // requires.
    font.setPointSizeF(std::max(0.5, pixelSize * 72.0 / dpi));
    font.setWeight(weight);
    return font;
}

double lineBlockHeight(const QFont &font, int lines)
{
    const QFontMetricsF metrics(font);
    return lines * (metrics.ascent() + metrics.descent() + metrics.leading());
}

double wrappedTextHeight(const QString &text, const QFont &font, double width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(false);
    double height = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Leading is counted so that the sum can be compared with lineBlockHeight, which includes
        // it too. The width must be set before the height is read, since it decides where the line
        // ends.
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        height += line.height();
    }
    layout.endLayout();
    return height;
}

QString shownText(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    // A negative limit acts as 0 and leaves only the ellipsis. If the cut would split a pair it
    // moves back one unit; the ellipsis comes on top of the limit.
    qsizetype cut = std::max<qsizetype>(limit, 0);
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

bool textOverflows(const QString &fullText, int lineLimit, double width, double fontSize,
                   QFont::Weight weight, double scale)
{
    const QString text = shownText(fullText);
    if (text.isEmpty() || width <= 0 || lineLimit <= 0)
        return false;
    // Only the font is scaled, so width must already be in scaled pixels. The 0.5 added to both
    // limits keeps rounding from reporting a label that just fits.
    const QFont font = systemFont(fontSize * scale, weight);
    if (lineLimit == 1) {
        const QFontMetricsF metrics(font);
        return metrics.horizontalAdvance(text) > width + 0.5;
    }
    const double limit = lineBlockHeight(font, lineLimit) + 0.5;
    return wrappedTextHeight(text, font, width) > limit;
}

} // namespace WheelGeometry
