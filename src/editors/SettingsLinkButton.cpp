/*
 * A button that paints itself as link text, with an optional symbol drawn from lines after it. The
 * constructor fixes the widget's size from the text, font and symbol, and painting places its
 * parts by the same measures, so sizeHint and paintEvent must change together.
 */
#include "editors/SettingsLinkButton.h"

#include "editors/GeneralSettingsPalette.h"
#include "ui/FocusRing.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int SymbolSpacing = 6;
} // namespace

SettingsLinkButton::SettingsLinkButton(const QString &text, const QFont &font, bool trailingSymbol, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(trailingSymbol)
{
    setText(text);
    setAccessibleName(text);
    setFont(font);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Must come after setText and setFont, as sizeHint measures with both.
    setFixedSize(sizeHint());
}

int SettingsLinkButton::symbolSide() const
{
    // The symbol is drawn at the caption size.
    return QFontMetrics(GeneralSettingsPalette::captionFont()).height();
}

QSize SettingsLinkButton::sizeHint() const
{
    // Two pixels are spare on each side. Text 50 wide and 16 high with a 14-pixel symbol gives 50
    // + 4 + 6 + 14 = 74 by 20.
    const QFontMetrics fm(font());
    int width = fm.horizontalAdvance(text()) + 4;
    if (m_symbol)
        width += SymbolSpacing + symbolSide();
    return QSize(width, fm.height() + 4);
}

void SettingsLinkButton::paintEvent(QPaintEvent *)
{
    const GeneralSettingsPalette colours = GeneralSettingsPalette::of(this);
    QColor ink = colours.accent;
    if (!isEnabled())
        ink = colours.secondary;
    else if (isDown())
        ink = ink.darker(130);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm(font());
    const int textWidth = fm.horizontalAdvance(text());
    p.setFont(font());
    p.setPen(ink);
    p.drawText(QRect(2, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (m_symbol) {
        const qreal side = symbolSide() - 2;
        const QRectF box(2 + textWidth + SymbolSpacing, (height() - side) / 2.0, side, side);
        QPen pen(ink, 1.2);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Inset by half the 1.2 pen width, so the stroke stays inside the box.
        p.drawRoundedRect(box.adjusted(0.6, 0.6, -0.6, -0.6), 2, 2);
        const QPointF from(box.left() + side * 0.32, box.bottom() - side * 0.32);
        const QPointF to(box.right() - side * 0.3, box.top() + side * 0.3);
        p.drawLine(from, to);
        // Both strokes of the arrowhead start at the tip, one going left and one down.
        p.drawLine(to, QPointF(to.x() - side * 0.3, to.y()));
        p.drawLine(to, QPointF(to.x(), to.y() + side * 0.3));
    }
    if (FocusRing::isShown(this))
        FocusRing::paint(p, QRectF(rect()), 4, FocusRing::colour(colours.dark ? ColorScheme::Dark : ColorScheme::Light));
}
