#pragma once
// Test double of DesktopLauncher: records what it was asked to open; answers are fields.

#include "platform/DesktopLauncher.h"

#include <QStringList>

class FakeDesktopLauncher : public DesktopLauncher
{
public:
    using DesktopLauncher::DesktopLauncher;

    QStringList launchedApplications;
    QStringList openedPaths;
    QStringList openedUrls;
    PlatformResult launchResult;
    PlatformResult openResult;

    PlatformResult launchApplication(const QString &id) override
    {
        launchedApplications << id;
        return launchResult;
    }
    PlatformResult openPath(const QString &path) override
    {
        openedPaths << path;
        return openResult;
    }
    PlatformResult openUrl(const QString &url) override
    {
        openedUrls << url;
        return openResult;
    }

    // Simulates a handler that failed after it was started.
    void failLater(const QString &target, const QString &message) { Q_EMIT openFailed(target, message); }
};
