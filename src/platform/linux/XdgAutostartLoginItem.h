#pragma once
// Launch at login on an XDG desktop: the entry "<autostart folder>/<id>.desktop" that the
// session starts at login. The entry is ours when its Exec starts this very program; it
// is written whole or not at all (a private temporary file, flushed to disk, renamed over
// the old one), readable by its owner only.

#include "platform/LoginItemService.h"

#include <QString>

#include <functional>

class XdgAutostartLoginItem final : public LoginItemService
{
public:
    struct Location
    {
        QString autostartDirectory;            // "$XDG_CONFIG_HOME/autostart"
        QString fileName;                      // "kestavon.desktop"
        std::function<QString()> programPath;  // absolute path; empty when unknown
    };

    explicit XdgAutostartLoginItem(Location location);

    // $XDG_CONFIG_HOME/autostart when XDG_CONFIG_HOME is an absolute path, else
    // ~/.config/autostart.
    static QString defaultAutostartDirectory();
    // This process's program file; empty when it cannot be determined or is gone.
    static QString currentProgramPath();
    // The program's own entry in the default folder.
    static Location programLocation();

    QString entryPath() const;

    LoginItemStatus status() const override;
    PlatformResult registerItem() override;
    PlatformResult unregisterItem() override;

private:
    QString programPath() const;

    Location m_location;
};
