#pragma once
// Stored mouse button numbers (2 middle, 3 side back, 4 side forward) and the X11 buttons
// they stand for (2, 8, 9). X11 buttons 4-7 are the scroll wheel and never wake.

#include <optional>

namespace MouseButtons {

inline std::optional<int> x11ButtonForStoredNumber(int stored)
{
    switch (stored) {
    case 2: return 2;
    case 3: return 8;
    case 4: return 9;
    default: return std::nullopt;
    }
}

inline std::optional<int> storedNumberForX11Button(int x11)
{
    switch (x11) {
    case 2: return 2;
    case 8: return 3;
    case 9: return 4;
    default: return std::nullopt;
    }
}

} // namespace MouseButtons
