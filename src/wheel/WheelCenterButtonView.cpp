/*
 * Draws the middle of the wheel as two centred lines of text, the preset name over the profile
 * name, on a round glass. paint lays down the glass first, unless the caller has already drawn it,
 * and then hands over to paintNames. There each line is shrunk to its share of the diameter, and
 * what still doesn't fit is cut with an ellipsis.
 */
#include "wheel/WheelCenterButtonView.h"

#include "wheel/WheelCenterGlassView.h"
#include "wheel/WheelGeometry.h"
#include "wheel/WheelPalette.h"

#include <QFontMetricsF>

using namespace WheelPalette;

double WheelCenterButtonView::fittedFontSize(const QString &text, double size,
                                             QFont::Weight weight, double width,
                                             double minimumScale)
{
    // Measures at full size and scales by the ratio. With size 10 and width 80, a text measuring
    // 100 gives 8; one measuring 200 would give 4, but a minimumScale of 0.64 stops it at 6.4, so
    // the result can still be too wide. Empty text measures 0 and returns early, before the
    // division.
    const double natural = QFontMetricsF(WheelGeometry::systemFont(size, weight)).horizontalAdvance(text);
    if (natural <= width || natural <= 0)
        return size;
    return size * std::max(minimumScale, width / natural);
}

void WheelCenterButtonView::paintNames(QPainter &painter, QPointF centre, bool dark) const
{
    struct Line
    {
        QString text;
        double size;
        QFont::Weight weight;
        QColor colour;
        double width;
        double minimumScale;
    };
    const Line lines[2] = {
        {identity.presetName, 10.25 * textScale, QFont::DemiBold,
         withAlpha(primaryText(dark), 0.82), 0.78 * diameter, 0.64},
        {identity.appName, 8.35 * textScale, QFont::Medium, withAlpha(secondaryText(dark), 0.82),
         0.72 * diameter, 0.62},
    };
    QFont fonts[2];
    double heights[2];
    for (int i = 0; i < 2; ++i) {
        fonts[i] = WheelGeometry::systemFont(
            fittedFontSize(lines[i].text, lines[i].size, lines[i].weight, lines[i].width,
                           lines[i].minimumScale),
            lines[i].weight);
        heights[i] = QFontMetricsF(fonts[i]).height();
    }
    const double spacing = 2;
    const double total = heights[0] + spacing + heights[1];
    painter.save();
    painter.translate(centre);
    // The origin is already at the centre here, so the highlight enlarges both lines without
    // shifting them.
    if (isHighlighted)
        painter.scale(1.01, 1.01);
    // Centres the pair as one block: heights 12 and 10 with spacing 2 total 24, so the lines start
    // at -12 and 2.
    double y = -total / 2;
    for (int i = 0; i < 2; ++i) {
        painter.setFont(fonts[i]);
        painter.setPen(lines[i].colour);
        // Needed for text that reached its minimum scale; text that fits passes through whole.
        const QString shown = QFontMetricsF(fonts[i]).elidedText(lines[i].text, Qt::ElideRight,
                                                                 lines[i].width);
        painter.drawText(QRectF(-lines[i].width / 2 - 2, y, lines[i].width + 4, heights[i]),
                         Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        y += heights[i] + spacing;
    }
    painter.restore();
}

void WheelCenterButtonView::paint(QPainter &painter, QPointF centre, bool dark, bool glassDrawn) const
{
    if (!glassDrawn)
        WheelCenterGlassView{diameter, isHighlighted, glowScale, showsDecorativeStrokes, glassVariant}
            .paint(painter, centre, dark);
    paintNames(painter, centre, dark);
}
