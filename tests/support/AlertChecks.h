#pragma once
// What a shown alert or label looks like to the user: where its text wraps.
#include "ui/AlertLayout.h"
#include "ui/PhraseBreaks.h"

#include <QLabel>
#include <QMessageBox>
#include <QTextLayout>

namespace kvtest {

// The places where a label of `width` wrapping `shown` (word joiners and all) ends a line
// and the next one begins, as positions in the text without its joiners, not counting
// the text's own line breaks.
inline QList<qsizetype> labelWraps(const QString &shown, const QFont &font, int width,
                                   QTextOption::WrapMode mode = QTextOption::WordWrap)
{
    QString laidOut = shown;
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, font);
    QTextOption option;
    option.setWrapMode(mode);
    layout.setTextOption(option);
    QList<qsizetype> wraps;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        const qsizetype end = line.textStart() + line.textLength();
        if (end < laidOut.size() && laidOut.at(end - 1) != QChar::LineSeparator)
            wraps.append(PhraseBreaks::withoutJoiners(shown.left(end)).size());
    }
    layout.endLayout();
    return wraps;
}

// How many lines of a label of `width` showing `shown` end inside a phrase of `text`.
inline int labelBreaksInsidePhrases(const QString &text, const QString &shown, const QFont &font, int width)
{
    int count = 0;
    for (qsizetype at : labelWraps(shown, font, width))
        count += PhraseBreaks::isBoundary(text, at) ? 0 : 1;
    return count;
}

// The places in the box's informative text where a shown line ends and the next one
// begins, not counting the text's own line breaks.
inline QList<qsizetype> alertWraps(const QMessageBox &box)
{
    const auto *given = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    if (!given)
        return {};
    const QString text = given->text();
    QList<qsizetype> wraps;
    if (const QLabel *shown = AlertLayout::textLabel(box); shown && shown->isVisible()) {
        const QStringList lines = shown->text().split(QLatin1Char('\n'));
        qsizetype position = 0;
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            position += lines.at(i).size();
            if (position < text.size() && text.at(position) == QLatin1Char('\n'))
                ++position;
            else
                wraps.append(position);
        }
        return wraps;
    }
    // The box's own label: wrapped by Qt at its width.
    const bool selectable =
        given->textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return labelWraps(text, given->font(), given->contentsRect().width(),
                      selectable ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WordWrap);
}

// How many shown lines of the box end inside a phrase (a word of Chinese characters, "10 秒").
inline int alertBreaksInsidePhrases(const QMessageBox &box)
{
    const auto *given = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    if (!given)
        return 0;
    int count = 0;
    for (qsizetype at : alertWraps(box))
        count += PhraseBreaks::isBoundary(given->text(), at) ? 0 : 1;
    return count;
}

// The box's informative text as shown, its lines joined by " | " (for messages).
inline std::string alertShownText(const QMessageBox &box)
{
    if (const QLabel *shown = AlertLayout::textLabel(box); shown && shown->isVisible())
        return shown->text().replace(QLatin1Char('\n'), QStringLiteral(" | ")).toStdString();
    const auto *given = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    return given ? given->text().toStdString() + " (wrapped by the label)" : std::string();
}

} // namespace kvtest
