#pragma once
// Test double of FrontApplicationProvider: the front application is a plain field.

#include "platform/FrontApplicationProvider.h"

class FakeFrontApplicationProvider : public FrontApplicationProvider
{
public:
    std::optional<FrontApplicationInfo> front;
    mutable int queries = 0;

    std::optional<FrontApplicationInfo> frontmost() const override
    {
        ++queries;
        return front;
    }

    // Convenience: another application in front.
    void setFront(qint64 pid, const QString &applicationId, const QString &displayName = {})
    {
        FrontApplicationInfo info;
        info.pid = pid;
        info.applicationId = applicationId;
        info.windowClass = applicationId;
        info.displayName = displayName.isEmpty() ? applicationId : displayName;
        front = info;
    }
    // Convenience: one of our own windows in front.
    void setOwnInFront(qint64 ownPid)
    {
        FrontApplicationInfo info;
        info.pid = ownPid;
        info.applicationId = QStringLiteral("kestavon");
        info.isOwnProcess = true;
        front = info;
    }
};
