#pragma once
// Whether Kestavon may watch and synthesize input: on X11, trusted exactly when the server
// offers XInput2 and XTest. Main thread.

class TrustProbe
{
public:
    virtual ~TrustProbe() = default;
    // Cheap enough to call every second; false without a display.
    virtual bool isTrusted() const = 0;
    // Whether the last answer of isTrusted() stands for the rest of the process's life,
    // so that nobody needs to ask again on a timer.
    virtual bool isSettled() const { return false; }
};
