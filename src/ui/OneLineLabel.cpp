/*
 * Measures, cuts and draws text as a single line, or as a few wrapped ones. Painting goes through
 * shownText, which flattens and elides just a start of the text sized by the pixel width.
 * shownLines instead lays out the whole flattened text and hands a line that must be cut to that
 * same function, so both end alike.
 */
#include "ui/OneLineLabel.h"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

#include "ui/TextLines.h"

OneLineLabel::OneLineLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    // Ignored lets the layout set the width whatever sizeHint says; the height stays at the hint.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setMinimumWidth(0);
}

QSize OneLineLabel::minimumSizeHint() const
{
    return QSize(0, fontMetrics().height());
}

QSize OneLineLabel::sizeHint() const
{
    // No character is narrower than a pixel: the first few hundred decide the width.
    const QString start = TextLines::onOneLine(text().left(PreferredWidthLimit + 1));
    return QSize(std::min(fontMetrics().horizontalAdvance(start) + 1, PreferredWidthLimit), fontMetrics().height());
}

QString OneLineLabel::shownText() const
{
    return shownText(text(), fontMetrics(), width());
}

QString OneLineLabel::shownText(const QString &text, const QFontMetrics &metrics, int width)
{
    // Width 100 keeps 101 characters, too many to fit at a pixel or more each.
    const QString start = TextLines::onOneLine(text.left(std::max(0, width) + 1));
    QString shown = metrics.elidedText(start, Qt::ElideRight, width);
    // Cut above: what did not fit ends in an ellipsis all the same.
    if (shown == start && start.size() < text.size())
        shown = metrics.elidedText(start + QChar(0x2026) + QChar(0x2026), Qt::ElideRight, width);
    return shown;
}

QStringList OneLineLabel::shownLines(const QString &text, const QFont &font, int width, int maxLines)
{
    const QFontMetrics metrics(font);
    // Zero or a negative count still gives one line.
    if (maxLines <= 1)
        return {shownText(text, metrics, width)};
    const QString flat = TextLines::onOneLine(text);
    QTextLayout layout(flat, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList shown;
    for (int i = 0; i < maxLines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The line has no text until its width is set, so this comes before its measurements are
        // read.
        line.setLineWidth(width);
        if (i == maxLines - 1 || line.naturalTextWidth() > width) {
            // One character past what the line can measure is enough to tell it goes on.
            shown << shownText(flat.mid(line.textStart(), std::max(0, width) + 2), metrics, width);
            break;
        }
        shown << flat.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return shown;
}

// QLabel's painting is not called, so its alignment and indent have no effect.
void OneLineLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    p.drawText(rect(), int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine, shownText());
}
