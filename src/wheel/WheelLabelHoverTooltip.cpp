/*
 * Lays out a label's full text in a small rounded box and paints it around a given centre. The
 * size, the painting and the painted area rest on the same font and line breaking, so a box
 * measured beforehand matches the one drawn. Nothing is cached: each call lays the text out again.
 */
#include "wheel/WheelLabelHoverTooltip.h"

#include "wheel/WheelDrawing.h"
#include "wheel/WheelGeometry.h"
#include "wheel/WheelPalette.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>

using namespace WheelPalette;

namespace {
QFont tooltipFont()
{
    return WheelGeometry::systemFont(13, QFont::Medium);
}

// Breaks the text into at most maxLines lines and sets widest to the width of the longest, which
// lets the box shrink around short text.
QStringList wrapped(const QString &fullText, const QFont &font, double width, double *widest)
{
    const QString text = WheelGeometry::shownText(fullText);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    *widest = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides where the line ends, so it must be set before the line's length or
        // natural width is read.
        line.setLineWidth(width);
        if (lines.size() == WheelLabelHoverTooltip::maxLines - 1) {
            // The last line that shows takes the rest of the text, cut at its end.
            const QString rest = text.mid(line.textStart()).simplified();
            // Text that fits comes back unchanged; otherwise it ends in an ellipsis. The width is
            // measured on the shortened text, as that is what gets drawn.
            const QString shown = QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
            *widest = std::max(*widest, QFontMetricsF(font).horizontalAdvance(shown));
            lines.append(shown);
            break;
        }
        *widest = std::max(*widest, line.naturalTextWidth());
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}
constexpr double cornerRadius = 8;
constexpr double shadowRadius = 8;
constexpr QPointF shadowDrop(0, 2);
} // namespace

QSizeF WheelLabelHoverTooltip::size() const
{
    double widest = 0;
    const QFont font = tooltipFont();
    const QStringList lines = wrapped(text, font, maxWidth, &widest);
    const double lineHeight = QFontMetricsF(font).height();
    // The 16 is 8 pixels of padding on each side: two lines of height 16 with a widest of 100 give
    // 116 x 48. paint repeats this formula, so both must change together.
    return {std::min(maxWidth, widest) + 16, lines.size() * lineHeight + 16};
}

void WheelLabelHoverTooltip::paint(QPainter &painter, QPointF centre, bool dark) const
{
    double widest = 0;
    const QFont font = tooltipFont();
    const QStringList lines = wrapped(text, font, maxWidth, &widest);
    const double lineHeight = QFontMetricsF(font).height();
    const QSizeF s(std::min(maxWidth, widest) + 16, lines.size() * lineHeight + 16);
    const QRectF box(centre.x() - s.width() / 2, centre.y() - s.height() / 2, s.width(), s.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(box, cornerRadius, cornerRadius);
    // The shadow comes first because the translucent material has to lie over it.
    WheelDrawing::paintShadow(painter, path, rgb(0, 0, 0, 0.12), shadowRadius, shadowDrop);
    painter.fillPath(path, WheelDrawing::materialColour(dark));
    WheelDrawing::strokePath(painter, path, outlineColor(dark, false), 1);
    painter.setFont(font);
    painter.setPen(primaryText(dark));
    double y = box.top() + 8;
    for (const QString &line : lines) {
        // Each line is centred across the full box, and y starts below the top padding.
        painter.drawText(QRectF(box.left(), y, box.width(), lineHeight),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, line);
        y += lineHeight;
    }
    painter.restore();
}

// Covers what paint can touch: the box with its outline, joined with the shadow's reach.
QPainterPath WheelLabelHoverTooltip::paintedArea(QPointF centre) const
{
    QRectF box(QPointF(), size());
    box.moveCenter(centre);
    // For radius 8 the spread is 1.5 * 8 + 2.5 = 14.5. With the drop of 2 the shadow area reaches
    // 12.5 above the box and 16.5 below it.
    const double spread = WheelDrawing::shadowSpread(shadowRadius);
    QPainterPath area;
    area.addRoundedRect(box.adjusted(-1, -1, 1, 1), cornerRadius, cornerRadius); // its outline's half
    QPainterPath shadow;
    shadow.addRoundedRect(box.translated(shadowDrop).adjusted(-spread, -spread, spread, spread), cornerRadius,
                          cornerRadius);
    return area.united(shadow);
}
