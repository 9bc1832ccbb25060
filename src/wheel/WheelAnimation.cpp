/*
 * Turns elapsed seconds into progress for the wheel's movements. Curve::progress() settles both
 * ends itself, then hands the time between to the Bezier solver as a fraction of the duration, or
 * to springStep() in plain seconds. The shared curves are function-local statics, so pointers to
 * them stay valid in channels and transactions.
 */
#include "wheel/WheelAnimation.h"

#include <cmath>
#include <numbers>

namespace WheelAnimation {

namespace {

constexpr double springResponse = 0.22;
constexpr double springDamping = 0.86;

// Time after which the spring stays within 0.1 % of its target.
double springSettleTime()
{
    const double omega = 2 * std::numbers::pi / springResponse;
    // The decay factor exp(-zeta * omega * t) reaches 1/1000 at this time, about 0.28 s here.
    return std::log(1000.0) / (springDamping * omega);
}

// Cubic Bezier timing function (0,0)-(x1,y1)-(x2,y2)-(1,1), solved for x = t.
double cubicBezier(double x1, double y1, double x2, double y2, double x)
{
    auto sample = [](double a1, double a2, double s) {
        const double u = 1 - s;
        return 3 * u * u * s * a1 + 3 * u * s * s * a2 + s * s * s;
    };
    // Bisection needs x to rise with s, which holds for x1 and x2 within 0 to 1. Ease-out at x =
    // 0.5: s = 0.5 samples 0.3425, too low, so s moves to 0.75.
    double lo = 0, hi = 1, s = x;
    for (int i = 0; i < 40; ++i) {
        const double v = sample(x1, x2, s);
        if (std::abs(v - x) < 1e-7)
            break;
        if (v < x)
            lo = s;
        else
            hi = s;
        s = (lo + hi) / 2;
    }
    return sample(y1, y2, s);
}

} // namespace

double springStep(double t, double response, double dampingFraction)
{
    if (t <= 0)
        return 0;
    const double omega = 2 * std::numbers::pi / response;
    const double zeta = dampingFraction;
    // From 1 up the critically damped form is used: omegaD below would be zero or not a number.
    if (zeta >= 1)
        return 1 - std::exp(-omega * t) * (1 + omega * t);
    const double omegaD = omega * std::sqrt(1 - zeta * zeta);
    const double decay = std::exp(-zeta * omega * t);
    return 1 - decay * (std::cos(omegaD * t) + (zeta * omega / omegaD) * std::sin(omegaD * t));
}

double Curve::progress(double t) const
{
    if (t <= 0)
        return 0;
    // Cuts off the spring's small remainder, so it ends on exactly 1.
    if (t >= duration)
        return 1;
    const double x = t / duration;
    switch (kind) {
    case Kind::LabelFade:
        return cubicBezier(0, 0, 0.58, 1, x); // ease-out
    case Kind::Dismiss:
        return cubicBezier(0.42, 0, 1, 1, x); // ease-in
    case Kind::PresentSpring:
        return springStep(t, springResponse, springDamping);
    }
    return 1;
}

const Curve &labelFade()
{
    static const Curve curve{Kind::LabelFade, 0.13};
    return curve;
}

const Curve &presentSpring()
{
    static const Curve curve{Kind::PresentSpring, springSettleTime()};
    return curve;
}

const Curve &dismiss()
{
    static const Curve curve{Kind::Dismiss, 0.1};
    return curve;
}

} // namespace WheelAnimation
