/*
 * Draws a fixed-size button with one symbol and an optional counter over its corner. The setters
 * only store a value and ask for a repaint; paintEvent then draws face, symbol, badge and focus
 * ring in that order, each over the one before.
 */
#include "settings/SettingsTopBarIconButton.h"

#include "settings/SettingsButtonPainter.h"
#include "ui/FocusRing.h"
#include "settings/SettingsDesign.h"
#include "settings/SettingsSymbol.h"

#include <QPainter>

SettingsTopBarIconButton::SettingsTopBarIconButton(const QString &symbolName, const QString &accessibleName,
                                                   QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbolName)
{
    setAccessibleName(accessibleName);
    setToolTip(accessibleName);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SettingsTopBarIconButton::setSymbolName(const QString &symbolName)
{
    // The size does not depend on the symbol, so a repaint is enough and the layout is left alone.
    m_symbol = symbolName;
    update();
}

void SettingsTopBarIconButton::setBadgeCount(int count)
{
    if (count == m_badge)
        return;
    m_badge = count;
    update();
}

QSize SettingsTopBarIconButton::sizeHint() const
{
    return QSize(FaceWidth + 2 * ShadowMargin, FaceHeight + 2 * ShadowMargin);
}

void SettingsTopBarIconButton::paintEvent(QPaintEvent *)
{
    const ColorScheme scheme = SettingsDesign::schemeOf(this);
    QPainter p(this);
    if (isDown())
        p.setOpacity(0.86);
    const QRectF face(ShadowMargin, ShadowMargin, FaceWidth, FaceHeight);
    SettingsButtonPainter::paintFace(p, face, scheme, isDown(), 0.08, 0.06, 5);
    p.drawPixmap(QPointF(face.center().x() - IconSize / 2.0, face.center().y() - IconSize / 2.0),
                 SettingsSymbol::pixmap(m_symbol, IconSize, SettingsDesign::primary(scheme), devicePixelRatioF()));
    // Zero and negative counts draw nothing.
    if (m_badge > 0) {
        // The face ends at x = 36 and starts at y = 6, so the dot covers 27 to 39 by 3 to 15: it
        // overhangs the face yet stays inside the 42 x 40 widget, which would clip it otherwise.
        const QRectF dot(face.right() - 9, face.top() - 3, 12, 12);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 59, 48));
        p.drawEllipse(dot);
        p.setPen(Qt::white);
        p.setFont(SettingsDesign::systemFont(8, QFont::DemiBold));
        p.drawText(dot, Qt::AlignCenter, m_badge > 9 ? QStringLiteral("9+") : QString::number(m_badge));
    }
    if (SettingsButtonPainter::showsFocusRing(this))
        FocusRing::paint(p, face.adjusted(-2, -2, 2, 2), 10, FocusRing::colour(scheme));
}
