/*
 * Paints a button entirely by itself: face, dashed border, label and, where focus marks are shown,
 * the ring. QAbstractButton supplies the clicking and the down state that paintEvent reads.
 */
#include "settings/SettingsDashedAddActionButton.h"

#include "settings/SettingsButtonPainter.h"
#include "ui/FocusRing.h"
#include "settings/SettingsDesign.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

SettingsDashedAddActionButton::SettingsDashedAddActionButton(const QString &text, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(text);
    setFont(SettingsDesign::systemFont(12, QFont::DemiBold));
    setAccessibleName(text);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SettingsDashedAddActionButton::sizeHint() const
{
    // The text width plus 22: 10 px on each side and 2 more. With the fixed size policy, layouts
    // keep the button at this size.
    return QSize(10 + QFontMetrics(font()).horizontalAdvance(text()) + 10 + 2, 26);
}

void SettingsDashedAddActionButton::paintEvent(QPaintEvent *)
{
    const ColorScheme scheme = SettingsDesign::schemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // This multiplies into everything painted below, so a pressed face ends up at 0.78 * 0.76,
    // about 0.59.
    if (isDown())
        p.setOpacity(0.78);
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = palette().color(QPalette::Window);
    fill.setAlphaF(isDown() ? 0.76f : 0.94f);
    QPainterPath path;
    path.addRoundedRect(face, 8, 8);
    p.fillPath(path, fill);
    QPen pen(SettingsDesign::primaryAt(scheme, 0.2), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    // Dash lengths count in pen widths, here 1 px.
    pen.setDashPattern({3, 3});
    pen.setMiterLimit(10);
    p.setPen(pen);
    p.drawPath(path);
    p.setPen(SettingsDesign::primary(scheme));
    p.drawText(rect(), Qt::AlignCenter, text());
    if (SettingsButtonPainter::showsFocusRing(this))
        FocusRing::paint(p, QRectF(rect()), 8, FocusRing::colour(scheme));
}
