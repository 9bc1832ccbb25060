/*
 * Draws a fixed-size push button whose label and optional symbol sit side by side. sizeHint adds
 * up the same constants and text width that paintEvent uses to centre the content, so a change to
 * one has to be made in both. Colours follow the scheme in force at each paint, and none are kept.
 */
#include "settings/SettingsTopBarButton.h"

#include "settings/SettingsButtonPainter.h"
#include "ui/FocusRing.h"
#include "settings/SettingsDesign.h"
#include "settings/SettingsSymbol.h"

#include <QFontMetrics>
#include <QPainter>

SettingsTopBarButton::SettingsTopBarButton(const QString &text, const QString &symbolName, bool isProminent,
                                           QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbolName), m_prominent(isProminent)
{
    setText(text);
    setFont(SettingsDesign::systemFont(13, QFont::Medium));
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(text);
    setToolTip(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SettingsTopBarButton::sizeHint() const
{
    // A label 26 px wide without a symbol gives 12 + 26 + 12 + 2 * 6 = 62 by 40; a symbol adds 14
    // + 5, making 81.
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
    const int icon = m_symbol.isEmpty() ? 0 : IconSize + IconSpacing;
    return QSize(SidePadding + icon + textWidth + SidePadding + 2 * ShadowMargin, Height + 2 * ShadowMargin);
}

void SettingsTopBarButton::paintEvent(QPaintEvent *)
{
    const ColorScheme scheme = SettingsDesign::schemeOf(this);
    QPainter p(this);
    if (isDown())
        p.setOpacity(0.86);
    const QRectF face = QRectF(rect()).adjusted(ShadowMargin, ShadowMargin, -ShadowMargin, -ShadowMargin);
    SettingsButtonPainter::paintFace(p, face, scheme, isDown(), m_prominent ? 0.10 : 0.08,
                                     m_prominent ? 0.10 : 0.06, m_prominent ? 8 : 5);
    const QColor ink = SettingsDesign::primary(scheme);
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
    const int icon = m_symbol.isEmpty() ? 0 : IconSize + IconSpacing;
    // In that 62 px button the face spans 6 to 56, so the text starts at 31 - 13 = 18, exactly the
    // side padding inside the face.
    int x = int(face.center().x() - (icon + textWidth) / 2.0);
    if (!m_symbol.isEmpty()) {
        p.drawPixmap(x, int(face.center().y() - IconSize / 2.0),
                     SettingsSymbol::pixmap(m_symbol, IconSize, ink, devicePixelRatioF()));
        x += icon;
    }
    p.setPen(ink);
    p.setFont(font());
    p.drawText(QRectF(x, face.top(), textWidth + 2, face.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (SettingsButtonPainter::showsFocusRing(this))
        FocusRing::paint(p, face.adjusted(-2, -2, 2, 2), 10, FocusRing::colour(scheme));
}
