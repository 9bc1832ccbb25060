#pragma once
// The three animations of the wheel. A curve maps the time since an animation began (in
// seconds) to its progress: 0 at the start, 1 once it has settled (a spring may pass 1
// a little on its way).

namespace WheelAnimation {

enum class Kind { LabelFade, PresentSpring, Dismiss };

struct Curve
{
    Kind kind;
    double duration; // seconds until the value is final
    // Progress after t seconds (t < 0 gives 0, t >= duration gives exactly 1).
    double progress(double t) const;
};

// Ease-out over 0.13 s: highlight, label and tooltip transitions.
const Curve &labelFade();
// Spring with response 0.22 s and damping fraction 0.86: showing the wheel, opening a
// folder ring.
const Curve &presentSpring();
// Ease-in over 0.1 s: hiding the wheel, collapsing a folder ring.
const Curve &dismiss();

// The raw spring solution (unit step) for the given response and damping fraction.
double springStep(double t, double response, double dampingFraction);

} // namespace WheelAnimation
