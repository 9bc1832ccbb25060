#pragma once
// Whether a compositing manager runs on the display, so translucent window areas blend
// with what lies behind them (without one they turn black). Main thread.

namespace CompositorProbe {

// Asks the display each time (one round trip); false without an X11 display.
bool isCompositing();

} // namespace CompositorProbe
