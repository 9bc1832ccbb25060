#pragma once
// The desktop's registration of this program as a login item: read it, add it, remove it.
// The registration is the only record of the setting; nothing of ours keeps a copy.
// Main thread; every call returns at once.

#include "platform/LoginItemStatus.h"
#include "platform/PlatformResult.h"

class LoginItemService
{
public:
    virtual ~LoginItemService() = default;

    virtual LoginItemStatus status() const = 0;
    // Makes the session start this program at login. On failure nothing has changed.
    virtual PlatformResult registerItem() = 0;
    // Stops the session from starting this program. On failure nothing has changed.
    virtual PlatformResult unregisterItem() = 0;
};
