#pragma once
// Tells the window manager that one of our top-level windows belongs to another one of
// ours (WM_TRANSIENT_FOR), so that it keeps it above that one, whatever raises the other.
// Qt writes the same property from its own parent and modality at every show of a window
// (and clears it for an ordinary window); this one it does not know of, so it must be
// given again after each show. Main thread.

namespace TransientForHint {

// Sets window's WM_TRANSIENT_FOR to owner; an owner of 0 removes it. Nothing without an
// X11 display (the offscreen platform).
void set(unsigned long window, unsigned long owner);

} // namespace TransientForHint
