/*
 * Supplies the editors' colours and fonts as plain functions without state. The palette passed in
 * only decides between the light and the dark variant of the fixed values here, so a caller has to
 * ask again after its palette changes.
 */
#include "editors/EditorColors.h"

#include "ui/DesktopColorScheme.h"

#include <QFontDatabase>

namespace EditorColors {

bool isDark(const QPalette &palette)
{
    return DesktopColorScheme::isDarkPalette(palette);
}

QColor primary(const QPalette &palette)
{
    // Black or white at alpha 217 of 255, about 85 percent, so the text takes on some of the
    // background beneath it.
    return isDark(palette) ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217);
}

QColor secondary(const QPalette &palette)
{
    return isDark(palette) ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128);
}

QColor tertiary(const QPalette &palette)
{
    return isDark(palette) ? QColor(255, 255, 255, 64) : QColor(0, 0, 0, 66);
}

QColor accent(const QPalette &palette)
{
    return isDark(palette) ? QColor(10, 132, 255) : QColor(0, 122, 255);
}

QColor accentText(const QPalette &palette)
{
    // Light: 6.9:1 on white (4.7:1 faded). Dark: 6.7:1 on the dark column (5.1:1 faded).
    return isDark(palette) ? QColor(130, 190, 255) : QColor(0, 84, 196);
}

QColor textBackground(const QPalette &palette)
{
    return isDark(palette) ? QColor(30, 30, 30) : QColor(255, 255, 255);
}

QColor green(const QPalette &palette)
{
    return isDark(palette) ? QColor(48, 209, 88) : QColor(40, 167, 69);
}

QColor red(const QPalette &palette)
{
    return isDark(palette) ? QColor(255, 69, 58) : QColor(255, 59, 48);
}

QColor orange(const QPalette &palette)
{
    return isDark(palette) ? QColor(255, 159, 10) : QColor(230, 126, 0);
}

QColor withOpacity(QColor colour, double opacity)
{
    // Scales the alpha already there: a colour at 0.5 with opacity 0.5 ends at 0.25.
    colour.setAlphaF(colour.alphaF() * opacity);
    return colour;
}

QString css(const QColor &c)
{
    // Alpha is written on Qt's 0 to 255 scale, not as the fraction that web CSS uses: the light
    // primary colour gives "rgba(0,0,0,217)".
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QFont font(double pixelSize, int weight)
{
    QFont f;
    // Rounds to the nearest whole pixel for positive sizes: 12.4 gives 12 and 12.5 gives 13.
    f.setPixelSize(int(pixelSize + 0.5));
    f.setWeight(QFont::Weight(weight));
    return f;
}

QFont captionFont() { return font(10); }
QFont caption2Font() { return font(10); }
QFont subheadlineFont() { return font(11); }
QFont calloutFont() { return font(12); }
QFont headlineFont() { return font(13, QFont::DemiBold); }

QFont monospacedFont(double pixelSize)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(int(pixelSize + 0.5));
    return f;
}

} // namespace EditorColors
