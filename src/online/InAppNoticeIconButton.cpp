#include "online/InAppNoticeIconButton.h"

#include <QPainter>
#include <QPainterPath>

#include "online/InAppNoticeDesign.h"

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
    return {28, 28};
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
    const bool dark = InAppNoticeDesign::isDark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isEnabled() && (m_hovered || isDown() || hasFocus())) {
        QColor fill = InAppNoticeDesign::hoverFill(dark);
        if (isDown())
            fill.setAlpha(fill.alpha() * 2);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        p.fillPath(path, fill);
    }
    QColor colour = InAppNoticeDesign::primaryText(dark);
    if (!isEnabled())
        colour.setAlphaF(0.35);
    const int s = 16;   // the glyph inside its 18 by 18 frame
    const QPixmap glyph = InAppNoticeDesign::symbol(m_symbol, s, colour, devicePixelRatioF());
    p.drawPixmap(QRect((width() - s) / 2, (height() - s) / 2, s, s), glyph);
}
