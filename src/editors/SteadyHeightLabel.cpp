/*
 * Reserves the height of the tallest possible text by laying out each one in a hidden label. Both
 * size functions go through tallest, and the result is kept for one width until the texts, the
 * font or the style change.
 */
#include "editors/SteadyHeightLabel.h"

#include <QEvent>

#include <algorithm>

SteadyHeightLabel::SteadyHeightLabel(QWidget *parent)
    : QLabel(parent)
{
    setWordWrap(true);
}

void SteadyHeightLabel::setPossibleTexts(const QStringList &texts)
{
    m_possibleTexts = texts;
    m_measuredWidth = -1;
    updateGeometry();
}

void SteadyHeightLabel::changeEvent(QEvent *event)
{
    // A new style sheet also arrives as a style change, and it can alter the layout, so the next
    // query measures again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_measuredWidth = -1;
    QLabel::changeEvent(event);
}

int SteadyHeightLabel::possibleTextsHeight(int width) const
{
    if (width == m_measuredWidth)
        return m_measuredHeight;
    // Each text measured as this label lays it out: a label of the same font, margins and
    // indent (its colours and the text it shows do not change the height).
    QLabel probe;
    probe.setWordWrap(true);
    probe.setFont(font());
    probe.setContentsMargins(contentsMargins());
    probe.setMargin(margin());
    probe.setIndent(indent());
    probe.setAlignment(alignment());
    probe.setTextFormat(textFormat());
    // With no possible texts this stays 0, and tallest falls back to the height of the shown text.
    int height = 0;
    for (const QString &text : m_possibleTexts) {
        probe.setText(text);
        height = std::max(height, probe.heightForWidth(width));
    }
    m_measuredWidth = width;
    m_measuredHeight = height;
    return height;
}

int SteadyHeightLabel::tallest(int width, int shownHeight) const
{
    return std::max(shownHeight, possibleTextsHeight(width));
}

int SteadyHeightLabel::heightForWidth(int width) const
{
    return tallest(width, QLabel::heightForWidth(width));
}

QSize SteadyHeightLabel::sizeHint() const
{
    const QSize shown = QLabel::sizeHint();
    // The width stays that of the shown text; only the height is raised, measured at that same
    // width.
    return {shown.width(), tallest(shown.width(), shown.height())};
}
