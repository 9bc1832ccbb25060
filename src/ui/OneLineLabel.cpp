#include "ui/OneLineLabel.h"

#include <QPainter>

#include <algorithm>

#include "ui/TextLines.h"

OneLineLabel::OneLineLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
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
    const QString start = TextLines::onOneLine(text.left(std::max(0, width) + 1));
    QString shown = metrics.elidedText(start, Qt::ElideRight, width);
    // Cut above: what did not fit ends in an ellipsis all the same.
    if (shown == start && start.size() < text.size())
        shown = metrics.elidedText(start + QChar(0x2026) + QChar(0x2026), Qt::ElideRight, width);
    return shown;
}

void OneLineLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    p.drawText(rect(), int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine, shownText());
}
