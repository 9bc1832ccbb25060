/*
 * Paints a button face from back to front, shadow, then fill, then border, so that each layer lies
 * over the one before. The shadow and border helpers save and restore the painter, while paintFace
 * leaves antialiasing switched on for its caller. showsFocusRing only answers the question and
 * paints nothing.
 */
#include "settings/SettingsButtonPainter.h"

#include "settings/SettingsDesign.h"
#include "ui/FocusRing.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace SettingsButtonPainter {

void paintShadow(QPainter &painter, const QRectF &rect, double opacity, double radius, double dy)
{
    // A blur drawn as a few widening, fading outlines: cheap and close to a Gaussian.
    painter.save();
    painter.setPen(Qt::NoPen);
    const int steps = 4;
    // Widest first: for a radius of 8 the shapes grow by 4, 3, 2 and 1 px, each at a quarter of
    // the opacity, so the overlap is darkest near the face and fades outwards.
    for (int i = steps; i >= 1; --i) {
        const double grow = radius * i / steps / 2;
        QColor c(0, 0, 0);
        c.setAlphaF(float(opacity / steps));
        painter.setBrush(c);
        painter.drawRoundedRect(rect.adjusted(-grow, -grow + dy, grow, grow + dy), cornerRadius + grow,
                                cornerRadius + grow);
    }
    painter.restore();
}

void paintRoundedBorder(QPainter &painter, const QRectF &rect, ColorScheme scheme, double opacity)
{
    painter.save();
    QPen pen(SettingsDesign::primaryAt(scheme, opacity), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Half a pixel in, with the corner radius cut to match, the 1 px line lies wholly inside the
    // edge.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
    painter.restore();
}

void paintFace(QPainter &painter, const QRectF &face, ColorScheme scheme, bool pressed, double borderOpacity,
               double shadowOpacity, double shadowRadius)
{
    painter.setRenderHint(QPainter::Antialiasing);
    paintShadow(painter, face, shadowOpacity, shadowRadius, 3);
    QColor fill = SettingsDesign::panelBackground(scheme);
    if (pressed)
        fill.setAlphaF(0.82f);
    QPainterPath path;
    path.addRoundedRect(face, cornerRadius, cornerRadius);
    painter.fillPath(path, fill);
    paintRoundedBorder(painter, face, scheme, borderOpacity);
}

bool showsFocusRing(const QWidget *widget)
{
    return FocusRing::isShown(widget);
}

} // namespace SettingsButtonPainter
