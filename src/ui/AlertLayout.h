#pragma once
// How an alert (a QMessageBox) lays out its text and draws its icon, the same for every
// alert of the program.
//
// Text: a line ends only between phrases (PhraseBreaks says where), lines filled up to
// maximumTextWidth; only a phrase wider than that (a long path) is broken inside. Qt's label would break Chinese text between any
// two characters, so the box shows the text through a label of ours with these line
// breaks; the box's own informative text (informativeText(), what it reads out) is
// the text as given.
//
// Icon: drawn for the window's device-pixel ratio. A theme icon that has no picture with
// enough pixels for that ratio (Adwaita's information bulb comes at 48 pixels at most) is
// drawn with the pixels it has, centred where the icon goes, never stretched and blurred.
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QFont;
class QLabel;
class QMessageBox;

class AlertLayout
{
public:
    static constexpr int maximumTextWidth = 420;

    // The text's lines at most `width` wide, each ending between phrases; the line breaks
    // of the text stay (they end a line and belong to none).
    static QStringList lines(const QString &text, const QFont &font, int width = maximumTextWidth);
    // The icon at `size` for `devicePixelRatio`, never scaled up.
    static QPixmap iconPixmap(const QIcon &icon, int size, qreal devicePixelRatio);

    // Lays the box's informative text out and draws its standard icon so each time the
    // box is shown, as it takes its size (a text is set before the box shows).
    static void apply(QMessageBox &box);
    // Does it once, now (apply calls it as the box shows).
    static void layOut(QMessageBox &box);
    // The label that shows the box's informative text (null before the first layOut).
    static QLabel *textLabel(const QMessageBox &box);
};
