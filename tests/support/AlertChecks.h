#pragma once
// What a shown alert or label looks like to the user: where its text wraps, and the lines
// of ink it draws.
#include "support/FocusRingChecks.h"
#include "ui/AlertLayout.h"
#include "ui/PhraseBreaks.h"
#include "ui/TextLines.h"

#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTextLayout>

#include <utility>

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

// The label that shows the box's informative text: the box makes it, and it shows
// exactly that text (null when the box has none).
inline const QLabel *informativeLabel(const QMessageBox &box)
{
    if (box.informativeText().isEmpty())
        return nullptr;
    for (const QLabel *label : box.findChildren<QLabel *>())
        if (label->text() == box.informativeText())
            return label;
    return nullptr;
}

// The text the box was given to show (through AlertLayout, else its own).
inline QString alertGivenText(const QMessageBox &box)
{
    const QString given = AlertLayout::informativeText(box);
    return given.isEmpty() ? box.informativeText() : given;
}

// The lines the box's informative label shows at its width, as the label lays its text
// out: each the range [start, end) of the label's text, with the line break that ends it.
inline QList<std::pair<qsizetype, qsizetype>> alertShownLines(const QMessageBox &box)
{
    const QLabel *label = informativeLabel(box);
    if (!label)
        return {};
    QString laidOut = label->text();
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, label->font());
    QTextOption option;
    const bool selectable =
        label->textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    option.setWrapMode(selectable ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WordWrap);
    layout.setTextOption(option);
    QList<std::pair<qsizetype, qsizetype>> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label->contentsRect().width());
        lines.append({line.textStart(), line.textStart() + line.textLength()});
    }
    layout.endLayout();
    return lines;
}

// For each place of the label's text (joiners, no-break spaces and line breaks put in),
// the place of the given text it stands for; `inserted` tells which line breaks were put
// in (they stand for no character of the given text).
inline QList<qsizetype> givenPlaces(const QString &shown, const QString &given, QList<bool> *inserted = nullptr)
{
    QList<qsizetype> places(shown.size() + 1, 0);
    if (inserted)
        *inserted = QList<bool>(shown.size(), false);
    qsizetype j = 0;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        places[i] = j;
        const QChar c = shown.at(i);
        const bool givenHasIt = j < given.size() && given.at(j) == c;
        if (c == QChar(PhraseBreaks::joiner) && !givenHasIt)
            continue;
        if (c == QLatin1Char('\n') && !(j < given.size() && TextLines::isLineBreak(given.at(j)))) {
            if (inserted)
                (*inserted)[i] = true;
            continue;
        }
        ++j;
    }
    places[shown.size()] = j;
    return places;
}

// The places in the box's given text where a shown line ends and the next one begins,
// not counting the text's own line breaks.
inline QList<qsizetype> alertWraps(const QMessageBox &box)
{
    const QLabel *label = informativeLabel(box);
    if (!label)
        return {};
    const QString shown = label->text();
    QList<bool> inserted;
    const QList<qsizetype> places = givenPlaces(shown, alertGivenText(box), &inserted);
    QList<qsizetype> wraps;
    for (const auto &[start, end] : alertShownLines(box)) {
        if (end >= shown.size())
            continue;
        if (end > start && shown.at(end - 1) == QLatin1Char('\n')) {
            if (inserted.at(end - 1))
                wraps.append(places.at(end - 1));
            continue;
        }
        wraps.append(places.at(end));
    }
    return wraps;
}

// How many shown lines of the box end inside a phrase (a word of Chinese characters, "10 秒");
// -1 when the box has a text but no label shows it.
inline int alertBreaksInsidePhrases(const QMessageBox &box)
{
    const QString given = alertGivenText(box);
    if (!given.isEmpty() && !informativeLabel(box))
        return -1;
    int count = 0;
    for (qsizetype at : alertWraps(box))
        count += PhraseBreaks::isBoundary(given, at) ? 0 : 1;
    return count;
}

// The box's informative text as shown, its lines joined by " | " (for messages and
// comparisons): the label's own lines at its width, without joiners.
inline std::string alertShownText(const QMessageBox &box)
{
    const QLabel *label = informativeLabel(box);
    if (!label)
        return std::string();
    QStringList lines;
    for (const auto &[start, end] : alertShownLines(box)) {
        QString line = label->text().mid(start, end - start);
        if (line.endsWith(QLatin1Char('\n')))
            line.chop(1);
        lines << PhraseBreaks::withoutJoiners(line);
    }
    return lines.join(QStringLiteral(" | ")).toStdString();
}

// The bands of text ink that the box's informative label draws at a device-pixel ratio,
// top to bottom: runs of pixel rows of the label's place, as the box draws it, that hold
// a pixel of another colour than the label's background (each as its first and last
// row, in device pixels).
inline QList<std::pair<int, int>> alertInkBands(const QMessageBox &box, qreal ratio)
{
    auto *label = const_cast<QLabel *>(informativeLabel(box));
    if (!label)
        return {};
    const QImage image = pictureAt(label, ratio);
    const QRgb background = image.pixel(0, 0);
    QList<std::pair<int, int>> bands;
    bool inBand = false;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < image.width() && !ink; ++x)
            ink = image.pixel(x, y) != background;
        if (ink && !inBand)
            bands.append({y, y});
        if (ink)
            bands.last().second = y;
        inBand = ink;
    }
    return bands;
}

} // namespace kvtest
