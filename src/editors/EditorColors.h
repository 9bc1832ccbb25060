#pragma once
// The few semantic colours the editors draw with, derived from a widget's palette so that
// they follow the light and dark appearance the appearance store applies to the window.
#include <QColor>
#include <QFont>
#include <QPalette>

class QWidget;

namespace EditorColors {

// DesktopColorScheme::isDarkPalette, the program's one light-or-dark rule.
bool isDark(const QPalette &palette);
QColor primary(const QPalette &palette);
QColor secondary(const QPalette &palette);  // secondary text
QColor tertiary(const QPalette &palette);   // tertiary text
QColor accent(const QPalette &palette);
// The accent for words drawn in it (a text button): 4.5:1 against the window and the
// columns in light and in dark, still so faded to 0.82 under the pointer.
QColor accentText(const QPalette &palette);
QColor textBackground(const QPalette &palette);
QColor green(const QPalette &palette);
QColor red(const QPalette &palette);
QColor orange(const QPalette &palette);
// A colour with its alpha multiplied.
QColor withOpacity(QColor colour, double opacity);
// Style-sheet form "rgba(r,g,b,a)".
QString css(const QColor &colour);

// Text styles of the editors, in points as logical pixels.
QFont font(double pixelSize, int weight = QFont::Normal);
QFont captionFont();        // 10
QFont caption2Font();       // 10, smaller caption
QFont subheadlineFont();    // 11
QFont calloutFont();        // 12
QFont headlineFont();       // 13 semibold
QFont monospacedFont(double pixelSize);

} // namespace EditorColors
