#pragma once
// The recorder's stop symbol, drawn by the program: a filled circle with a square cut out
// of it, in the colour it is given (the theme's stop icon is a grey bevelled square that
// reads as a check box).
#include <QColor>
#include <QIcon>

namespace RecorderSymbols {

// The stop symbol, size by size logical pixels, in pictures for scale 1 and 2.
QIcon stop(const QColor &colour, int size);

} // namespace RecorderSymbols
