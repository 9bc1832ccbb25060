/*
 * Lays out and paints a text broken at any character within a fixed number of lines.
 * linesForWidth() does the work, and both heightForWidth() and paintEvent() call it, so the height
 * asked for matches the lines drawn.
 */
#include "editors/MiddleElidedLabel.h"

#include <QFontMetrics>
#include <QPainter>

MiddleElidedLabel::MiddleElidedLabel(int maximumLines, QWidget *parent)
    : QWidget(parent), m_maximumLines(std::max(1, maximumLines))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void MiddleElidedLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void MiddleElidedLabel::setColor(const QColor &colour)
{
    m_colour = colour;
    update();
}

QStringList MiddleElidedLabel::linesForWidth(int width) const
{
    const QFontMetrics fm(font());
    width = std::max(width, 10);
    QString text = m_text;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Room for all lines, less a little so the break never leaves a sliver.
    const int room = width * m_maximumLines - fm.averageCharWidth() * m_maximumLines;
    // With width 100, two lines and an average character of 7, room is 200 - 14 = 186; a longer
    // text loses its middle before it is broken.
    if (fm.horizontalAdvance(text) > room)
        text = fm.elidedText(text, Qt::ElideMiddle, room);
    QStringList lines;
    QString line;
    for (const QChar c : text) {
        // The empty check puts at least one character on each line, even one wider than the width.
        if (!line.isEmpty() && fm.horizontalAdvance(line + c) > width) {
            lines << line;
            line.clear();
        }
        line += c;
    }
    // An empty text still yields one empty line, so the label keeps one line of height.
    if (!line.isEmpty() || lines.isEmpty())
        lines << line;
    // Breaking can waste space at line ends and spill over the limit; the surplus is joined to the
    // line before and shortened again.
    while (lines.size() > m_maximumLines) {
        const QString last = lines.takeLast();
        lines.last() = fm.elidedText(lines.last() + last, Qt::ElideMiddle, width);
    }
    return lines;
}

int MiddleElidedLabel::heightForWidth(int width) const
{
    return int(linesForWidth(width).size()) * QFontMetrics(font()).lineSpacing();
}

QSize MiddleElidedLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    return QSize(std::min(fm.horizontalAdvance(m_text) + 2, 400), fm.lineSpacing());
}

QSize MiddleElidedLabel::minimumSizeHint() const
{
    return QSize(40, QFontMetrics(font()).lineSpacing());
}

void MiddleElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(m_colour.isValid() ? m_colour : palette().color(QPalette::WindowText));
    const QFontMetrics fm(font());
    int y = fm.ascent();
    for (const QString &line : linesForWidth(width())) {
        p.drawText(0, y, line);
        y += fm.lineSpacing();
    }
}
