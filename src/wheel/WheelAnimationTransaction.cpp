/*
 * Each transaction keeps the curve it replaced and puts it back when destroyed, so nested ones
 * must end in reverse order.
 */
#include "wheel/WheelAnimationTransaction.h"

namespace {
const WheelAnimation::Curve *activeCurve = nullptr;
}

WheelAnimationTransaction::WheelAnimationTransaction(const WheelAnimation::Curve &curve)
    : m_previous(activeCurve)
{
    activeCurve = &curve;
}

WheelAnimationTransaction::~WheelAnimationTransaction()
{
    activeCurve = m_previous;
}

const WheelAnimation::Curve *WheelAnimationTransaction::current()
{
    return activeCurve;
}
