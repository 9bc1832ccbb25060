#include "editors/MiniSwitch.h"

#include "editors/EditorColors.h"

#include <QPainter>

void MiniSwitch::paint(QPainter &p, const QRectF &rect, bool on, const QPalette &pal)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = track.height() / 2;
    const QColor off = EditorColors::isDark(pal) ? QColor(255, 255, 255, 56) : QColor(0, 0, 0, 46);
    p.setPen(Qt::NoPen);
    p.setBrush(on ? EditorColors::accent(pal) : off);
    p.drawRoundedRect(track, radius, radius);
    const double knob = track.height() - 3;
    const double x = on ? track.right() - 1.5 - knob : track.left() + 1.5;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 1.5, knob, knob));
    p.restore();
}
