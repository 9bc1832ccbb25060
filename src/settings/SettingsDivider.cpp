/*
 * Draws a line with a fixed thickness that stretches along its axis.
 */
#include "settings/SettingsDivider.h"

#include "settings/SettingsDesign.h"

#include <QPainter>

SettingsDivider::SettingsDivider(Axis axis, QWidget *parent)
    : QWidget(parent), m_axis(axis)
{
    // Clicks and hovers go to whatever lies beneath the line.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (axis == Axis::vertical) {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    } else {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
}

void SettingsDivider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The scheme is read at paint time, so a repaint after a switch uses the new colour.
    p.fillRect(rect(), SettingsDesign::primaryAt(SettingsDesign::schemeOf(this), 0.045));
}
