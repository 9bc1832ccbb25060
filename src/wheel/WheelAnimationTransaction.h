#pragma once
// Marks the changes made while it lives as animated (like an animation transaction):
// views that see a value change ask whether it happened inside one; changes outside any
// transaction take effect at once.
#include "wheel/WheelAnimation.h"

class WheelAnimationTransaction
{
public:
    explicit WheelAnimationTransaction(const WheelAnimation::Curve &curve);
    ~WheelAnimationTransaction();
    WheelAnimationTransaction(const WheelAnimationTransaction &) = delete;
    WheelAnimationTransaction &operator=(const WheelAnimationTransaction &) = delete;

    // The curve of the innermost live transaction, or null.
    static const WheelAnimation::Curve *current();

private:
    const WheelAnimation::Curve *m_previous;
};
