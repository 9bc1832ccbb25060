#pragma once
// Which application is in front (the desktop's active window). Main thread; the real one
// is also safe from other threads.

#include "platform/FrontApplicationInfo.h"

#include <optional>

class FrontApplicationProvider
{
public:
    virtual ~FrontApplicationProvider() = default;
    // The application of the active window, our own process included; none when no window
    // is active or the display is gone.
    virtual std::optional<FrontApplicationInfo> frontmost() const = 0;

    // The front application unless it is this process (then none).
    std::optional<FrontApplicationInfo> current() const
    {
        auto f = frontmost();
        if (f && f->isOwnProcess)
            return std::nullopt;
        return f;
    }
    // True when one of our own windows is active.
    bool isOwnApplicationInFront() const
    {
        auto f = frontmost();
        return f && f->isOwnProcess;
    }
};
