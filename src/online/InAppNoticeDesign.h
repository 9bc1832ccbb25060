#pragma once
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// Colours, fonts and symbols of the notice views (bell, pop-up, notice window), light and
// dark. Lengths are device-independent pixels.
namespace InAppNoticeDesign {

bool isDark();
QColor accent(bool dark);
QColor red(bool dark);
QColor primaryText(bool dark);
QColor secondaryText(bool dark);
QColor windowBackground(bool dark);
QColor hoverFill(bool dark);

// The system font at a pixel size and weight.
QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal);
// The caption font (11) and the small caption font (10).
QFont caption(QFont::Weight weight = QFont::Normal);
QFont caption2(QFont::Weight weight = QFont::Normal);

// A design symbol name ("bell", "bell.badge.fill", "xmark", "arrow.clockwise",
// "envelope", "envelope.fill", "arrow.down.app", "arrow.down.app.fill") drawn from the
// installed symbolic icons, tinted.
QPixmap symbol(const QString &name, int size, const QColor &colour, double devicePixelRatio);

// A label that shows its text as plain text only: text from the network never becomes
// markup, a link or an image.
QLabel *plainLabel(const QString &text, QWidget *parent = nullptr);
void setTextColour(QWidget *widget, const QColor &colour);
// The bordered prominent style (accent fill, white text) or the default style of a
// dialog button, in the scheme's colours.
void styleButton(QPushButton *button, bool prominent, bool dark);

} // namespace InAppNoticeDesign
