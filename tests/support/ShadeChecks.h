#pragma once
// Whether a pixel still shows what was under it, only shaded: darkened by a shadow or
// lightened by a glow of at most a given opacity, never replaced by something else.
#include <QRgb>

namespace kvtest {

// now is was darkened or lightened by at most opacity in each colour channel (two levels
// either way for rounding).
inline bool shadedFrom(QRgb was, QRgb now, double opacity)
{
    for (const int shift : {16, 8, 0}) {
        const int a = int((was >> shift) & 0xff), b = int((now >> shift) & 0xff);
        if (b < a * (1 - opacity) - 2 || b > a + opacity * (255 - a) + 2)
            return false;
    }
    return true;
}

} // namespace kvtest
