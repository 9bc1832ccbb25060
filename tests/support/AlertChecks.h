#pragma once
// What a shown alert looks like to the user: where its informative text wraps.
#include "ui/AlertLayout.h"

#include <QLabel>
#include <QMessageBox>
#include <QTextLayout>

namespace kvtest {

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
    QString laidOut = text;
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, given->font());
    QTextOption option;
    const bool selectable =
        given->textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    option.setWrapMode(selectable ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(given->contentsRect().width());
        const qsizetype end = line.textStart() + line.textLength();
        if (end < text.size() && laidOut.at(end - 1) != QChar::LineSeparator)
            wraps.append(end);
    }
    layout.endLayout();
    return wraps;
}

// How many shown lines of the box end inside a phrase (a word of Chinese characters, "10 秒").
inline int alertBreaksInsidePhrases(const QMessageBox &box)
{
    const auto *given = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    if (!given)
        return 0;
    int count = 0;
    for (qsizetype at : alertWraps(box))
        count += AlertLayout::isPhraseBoundary(given->text(), at) ? 0 : 1;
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
