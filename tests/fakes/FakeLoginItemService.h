#pragma once
// Test double of LoginItemService: a status field, the calls it received, and answers that
// a test sets (a failure leaves the status as it was, as the real one does).

#include "platform/LoginItemService.h"

#include <QStringList>

class FakeLoginItemService : public LoginItemService
{
public:
    LoginItemStatus current = LoginItemStatus::notRegistered;
    PlatformResult registerResult;
    PlatformResult unregisterResult;
    // What a successful register leaves (enabled, unless a test wants approval pending).
    LoginItemStatus statusAfterRegister = LoginItemStatus::enabled;
    QStringList calls;
    mutable int statusReads = 0;

    LoginItemStatus status() const override
    {
        ++statusReads;
        return current;
    }
    PlatformResult registerItem() override
    {
        calls << QStringLiteral("register");
        if (registerResult.ok())
            current = statusAfterRegister;
        return registerResult;
    }
    PlatformResult unregisterItem() override
    {
        calls << QStringLiteral("unregister");
        if (unregisterResult.ok())
            current = LoginItemStatus::notRegistered;
        return unregisterResult;
    }
};
