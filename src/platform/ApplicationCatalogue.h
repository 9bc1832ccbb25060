#pragma once
// Installed applications (XDG .desktop files) and the one rule that names an application:
// its desktop-file id when one matches the window class, else the window class itself.
// The application picker, the profile lookup and the front application all use it.
// Main thread.

#include "platform/DesktopApplication.h"

#include <QIcon>
#include <QList>

#include <optional>

class ApplicationCatalogue
{
public:
    virtual ~ApplicationCatalogue() = default;
    // Applications to offer in a picker: shown ones (no NoDisplay/Hidden), sorted by name.
    virtual QList<DesktopApplication> applications() const = 0;
    // The application with this desktop-file id (hidden ones included); none when missing.
    virtual std::optional<DesktopApplication> find(const QString &id) const = 0;
    // The application id of a window with this WM_CLASS instance and class: the id of the
    // desktop file whose StartupWMClass, id or id's last dotted part matches (case-
    // insensitive), else the class (else the instance). Empty when both are empty.
    virtual QString applicationIdForWindowClass(const QString &instance, const QString &windowClass) const = 0;
    // The icon of an application id (its theme icon or file); a generic application icon
    // when none is found.
    virtual QIcon icon(const QString &id) const = 0;
    // Re-reads the .desktop files (after installs).
    virtual void reload() = 0;
};
