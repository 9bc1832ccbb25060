#pragma once
// Whether Kestavon may watch and synthesize input: on X11, trusted exactly when the server
// offers XInput2 and XTest. Main thread.

class TrustProbe
{
public:
    virtual ~TrustProbe() = default;
    // Cheap enough to call every second; false without a display.
    virtual bool isTrusted() const = 0;
};
