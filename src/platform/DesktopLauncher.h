#pragma once
// Opens applications, folders and files through the desktop's own handlers, never through a
// shell string. What can be checked at once (unknown id, missing path) fails at once; a
// handler that fails later is reported by openFailed(). Main thread.

#include "platform/PlatformResult.h"

#include <QObject>

class DesktopLauncher : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~DesktopLauncher() override = default;

    // Starts the application with this desktop-file id (its Exec line, without a shell).
    virtual PlatformResult launchApplication(const QString &applicationId) = 0;
    // Opens a folder or a file with its default handler (xdg-open). Fails when the path is
    // blank or nothing exists there.
    virtual PlatformResult openPath(const QString &path) = 0;
    // Opens a URL (web page or settings link) with its default handler.
    virtual PlatformResult openUrl(const QString &url) = 0;

Q_SIGNALS:
    // A launch that started ended with an error (handler missing, exit status not 0).
    // target is the id, path or URL given.
    void openFailed(const QString &target, const QString &message);
};
