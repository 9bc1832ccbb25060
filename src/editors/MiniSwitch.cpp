#include "editors/MiniSwitch.h"

#include "editors/EditorColors.h"

#include <QPainter>

MiniSwitch::MiniSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
}

void MiniSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = track.height() / 2;
    const QColor off = EditorColors::isDark(pal) ? QColor(255, 255, 255, 56) : QColor(0, 0, 0, 46);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? EditorColors::accent(pal) : off);
    p.drawRoundedRect(track, radius, radius);
    const double knob = track.height() - 3;
    const double x = isChecked() ? track.right() - 1.5 - knob : track.left() + 1.5;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 1.5, knob, knob));
    if (hasFocus()) {
        p.setPen(QPen(EditorColors::withOpacity(EditorColors::accent(pal), 0.5), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(track, radius, radius);
    }
}
