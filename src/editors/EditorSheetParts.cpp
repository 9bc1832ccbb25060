/*
 * Makes captions, trims text and paints a tinted rounded box.
 */
#include "editors/EditorSheetParts.h"

#include "editors/EditorColors.h"
#include "ui/SchemeColours.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace EditorSheetParts {

QLabel *makeCaption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(EditorColors::subheadlineFont());
    SchemeColours::follow(label, QPalette::WindowText, EditorColors::secondary);
    return label;
}

QString trimmedBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    // The bounds check matters for text made of blanks alone: start runs up to end, the second
    // loop does not run and the result is empty. Line breaks stop the scan, so " a\n " becomes
    // "a\n".
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

QString trimmedWhitespace(const QString &text)
{
    return text.trimmed();
}

} // namespace EditorSheetParts

TintedBox::TintedBox(double opacity, double radius, QWidget *parent)
    : QWidget(parent), m_opacity(opacity), m_radius(radius)
{
}

void TintedBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The tint is worked out on each paint from the current palette, so a repaint after a palette
    // change picks up the new colour.
    QColor base = m_tint ? m_tint(palette()) : EditorColors::secondary(palette());
    // Replaces the tint's own alpha instead of scaling it: at opacity 0.06 the box has alpha 0.06
    // even if the tint was half transparent.
    base.setAlphaF(m_opacity);
    p.setPen(Qt::NoPen);
    p.setBrush(base);
    p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}
