/*
 * Paints a checkable button whose tint, outline and size are worked out here, with the checked
 * state kept by QAbstractButton. The label serves as both the visible text and the accessible
 * name.
 */
#include "editors/ModifierKeyButton.h"

#include "editors/EditorColors.h"
#include "ui/FocusRing.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

ModifierKeyButton::ModifierKeyButton(const QString &label, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(label);
    setCheckable(true);
    setFont(EditorColors::font(14, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(label);
}

QSize ModifierKeyButton::sizeHint() const
{
    // Eight pixels of padding on each side, but never narrower than the height: a text 10 wide
    // gives 30, one 34 wide gives 50.
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
    return QSize(std::max(30, textWidth + 16), 30);
}

void ModifierKeyButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    const bool on = isChecked();
    const QColor accent = EditorColors::accent(pal);
    const QColor secondary = EditorColors::secondary(pal);
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(face, 6, 6);
    // The off colours divide by the secondary colour's own alpha, which must not be zero; at alpha
    // 0.5 the fill factor is 0.16 and the outline factor 0.5.
    p.fillPath(path, on ? EditorColors::withOpacity(accent, 0.18)
                        : EditorColors::withOpacity(secondary, 0.08 / secondary.alphaF()));
    p.setPen(QPen(on ? accent : EditorColors::withOpacity(secondary, 0.25 / secondary.alphaF()), 1));
    p.drawPath(path);
    if (FocusRing::isShown(this))
        FocusRing::paint(p, QRectF(rect()), 6, FocusRing::colour(pal));
    p.setPen(EditorColors::primary(pal));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}
