/*
 * Paints a switch without keeping any state. A translucent painter is served by drawing the switch
 * opaquely into a pixmap first, then drawing that pixmap once.
 */
#include "editors/MiniSwitch.h"

#include "editors/EditorColors.h"

#include <QPainter>

void MiniSwitch::paint(QPainter &p, const QRectF &rect, bool on, const QPalette &pal)
{
    if (p.opacity() < 1.0) {
        // Dimmed as a whole, as a faded control is: the knob hides the track under it.
        const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
        // Sized in device pixels with two to spare: 26 × 15 at ratio 1.5 gives 39 × 23, so 41 ×
        // 25.
        QPixmap layer((rect.size() * dpr).toSize() + QSize(2, 2));
        layer.setDevicePixelRatio(dpr);
        layer.fill(Qt::transparent);
        {
            QPainter lp(&layer);
            // The new painter starts at full opacity, so this call does not recurse again.
            paint(lp, QRectF(QPointF(0, 0), rect.size()), on, pal);
        }
        p.drawPixmap(rect.topLeft(), layer);
        return;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = track.height() / 2;
    const QColor off = EditorColors::isDark(pal) ? QColor(255, 255, 255, 56) : QColor(0, 0, 0, 46);
    p.setPen(Qt::NoPen);
    p.setBrush(on ? EditorColors::accent(pal) : off);
    p.drawRoundedRect(track, radius, radius);
    // For a 26 × 15 rect at the origin the knob is 11 wide, at x = 2 when off and 13 when on.
    const double knob = track.height() - 3;
    const double x = on ? track.right() - 1.5 - knob : track.left() + 1.5;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 1.5, knob, knob));
    p.restore();
}
