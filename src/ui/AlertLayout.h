#pragma once
// How an alert (a QMessageBox) lays out its text and draws its icon, the same for every
// alert of the program, through the box's own public setters.
//
// Text: a line ends only between phrases (PhraseBreaks says where), lines filled up to
// maximumTextWidth; only a phrase wider than that (a long path, a long name) is broken
// inside. Qt's label would break Chinese text between any two characters, so the box is
// given the text with its line breaks in place and each line kept whole (word joiners and
// no-break spaces, see shownText): the label can break it nowhere else, and the box grows
// to its widest line. What is read out is the text as given (the box's accessible
// description and the label's accessible name), and a copy of the label's selection (the
// clipboard, the X11 selection) is the part of the text as given that it shows;
// informativeText(box) gives the text back.
//
// Icon: drawn for the box's device-pixel ratio. A theme icon that has no picture with
// enough pixels for that ratio (Adwaita's information bulb comes at 48 pixels at most) is
// drawn with the pixels it has, centred where the icon goes, never stretched and blurred.
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QFont;

class AlertLayout
{
public:
    static constexpr int maximumTextWidth = 420;

    // The text's lines at most `width` wide, each ending between phrases; the line breaks
    // of the text stay (they end a line and belong to none). Takes time in proportion to
    // the text's length, however long a phrase or a run of spaces is.
    static QStringList lines(const QString &text, const QFont &font, int width = maximumTextWidth);
    // The text as an alert shows it: those lines, each kept whole (a word joiner wherever
    // a line could end inside it, a no-break space for each space inside it), separated
    // by line breaks; never taken for rich text.
    static QString shownText(const QString &text, const QFont &font, int width = maximumTextWidth);
    // The icon at `size` for `devicePixelRatio`, never scaled up.
    static QPixmap iconPixmap(const QIcon &icon, int size, qreal devicePixelRatio);

    // The text cut to at most `maximumLines` lines as lines() lays them out: a longer
    // text keeps its first lines and ends with a line that says how much is left out.
    // It keeps whole lines, laid out as in the whole text. Takes time in proportion to
    // the lines kept, however long the text is (but for marks on letters, which take no
    // width: in proportion to the text laid out to find those lines).
    static QString cutToLines(const QString &text, const QFont &font, int maximumLines,
                              int width = maximumTextWidth);
    // The most lines of text an alert holds, whatever its screen: more than the longest
    // text the program means to show whole makes (a script's output, cut at 800
    // characters, each character at most one line).
    static constexpr int mostLines = 1000;

    // The box shows `text` as its informative text, laid out as above, at once (also
    // while it is shown), cut to mostLines; it reads out what it shows of `text`, and a
    // copy of what the user selects of it is the text as given. The text scrolls inside
    // the box where the screen has too little room for it (the mouse wheel, and the keys
    // once Tab stops at it: ui/RoomScrollArea), and the box is wide enough for its title.
    static void setInformativeText(QMessageBox &box, const QString &text);
    // The text last given to setInformativeText.
    static QString informativeText(const QMessageBox &box);
    // The box shows the standard icon of `icon` drawn for its device-pixel ratio (set
    // before any widget of the caller's own is placed in the box: the box lays itself out
    // anew).
    static void setIcon(QMessageBox &box, QMessageBox::Icon icon);
    // The icon last given to setIcon.
    static QMessageBox::Icon icon(const QMessageBox &box);
};
