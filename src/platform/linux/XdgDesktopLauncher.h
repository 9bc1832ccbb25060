#pragma once
// DesktopLauncher on Linux: applications from their .desktop Exec line, folders, files and
// URLs through the desktop's opener (xdg-open). Programs are started directly (never
// through a shell), in a session of their own with standard input from /dev/null, so they
// outlive Kestavon; the opener's exit status is watched and a failure reported.

#include "platform/ApplicationCatalogue.h"
#include "platform/DesktopLauncher.h"

#include <QStringList>

class XdgDesktopLauncher : public DesktopLauncher
{
    Q_OBJECT
public:
    // opener: the program that opens paths and URLs ("xdg-open" unless a test says otherwise).
    explicit XdgDesktopLauncher(const ApplicationCatalogue &catalogue,
                                const QString &opener = QStringLiteral("xdg-open"), QObject *parent = nullptr);

    PlatformResult launchApplication(const QString &applicationId) override;
    PlatformResult openPath(const QString &path) override;
    PlatformResult openUrl(const QString &url) override;

private:
    // Starts argv detached; when watchExit, a non-zero exit is reported for target.
    PlatformResult spawn(const QStringList &argv, const QString &workingDirectory, bool watchExit,
                         const QString &target);

    const ApplicationCatalogue &m_catalogue;
    QString m_opener;
};
