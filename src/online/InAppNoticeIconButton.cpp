/*
 * Paints a small symbol button entirely by itself, in layers: face, border, focus ring, symbol.
 * The hover state is kept here from the enter and leave events, while pressed and disabled come
 * from the base class. Colours are looked up at each paint, so a repaint is enough to follow a
 * change of scheme.
 */
#include "online/InAppNoticeIconButton.h"

#include <QPainter>
#include <QPainterPath>

#include "online/InAppNoticeDesign.h"
#include "ui/FocusRing.h"

InAppNoticeIconButton::InAppNoticeIconButton(const QString &symbolName, const QString &tooltip,
                                             QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbolName)
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
    setFixedSize(sizeHint());
}

QSize InAppNoticeIconButton::sizeHint() const
{
    return {30, 28};
}

void InAppNoticeIconButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void InAppNoticeIconButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void InAppNoticeIconButton::paintEvent(QPaintEvent *)
{
    // The face of the top bar's icon buttons: a rounded panel-coloured face with a faint
    // border, darker while pressed, a focus ring in the accent colour.
    const bool dark = InAppNoticeDesign::isDark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the centre of the 1 wide border on pixel centres: at a width of 30
    // the face runs from 0.5 to 29.5, and the stroke stays inside the widget.
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(face, 8, 8);
    QColor fill = InAppNoticeDesign::windowBackground(dark);
    // Pressed wins over hover. For hover, a factor of 125 brightens the dark face, while 97, being
    // below 100, slightly darkens the light one.
    if (isDown())
        fill = QColor::fromRgbF(fill.redF() * 0.82, fill.greenF() * 0.82, fill.blueF() * 0.82);
    else if (m_hovered && isEnabled())
        fill = fill.lighter(dark ? 125 : 97);
    p.fillPath(path, fill);
    QColor border = InAppNoticeDesign::primaryText(dark);
    border.setAlphaF(0.10);
    p.setPen(QPen(border, 1));
    p.drawPath(path);
    if (FocusRing::isShown(this))
        FocusRing::paint(p, QRectF(rect()), 8.5, FocusRing::colour(dark ? ColorScheme::Dark : ColorScheme::Light));
    QColor colour = InAppNoticeDesign::primaryText(dark);
    if (!isEnabled())
        colour.setAlphaF(0.35);
    const int s = 14;
    const QPixmap glyph = InAppNoticeDesign::symbol(m_symbol, s, colour, devicePixelRatioF());
    // Centred in logical pixels: at 30 by 28 the 14 wide symbol starts at x 8 and y 7.
    p.drawPixmap(QRect((width() - s) / 2, (height() - s) / 2, s, s), glyph);
}
