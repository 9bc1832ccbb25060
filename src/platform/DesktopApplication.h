#pragma once
// One installed application, from its XDG .desktop file.

#include <QString>
#include <QStringList>

struct DesktopApplication
{
    QString id;             // desktop-file id: the file name without ".desktop" ("org.gnome.Nautilus")
    QString name;           // Name (localized when the file has a translation)
    QString iconName;       // Icon: a theme name or an absolute path
    QString filePath;       // the .desktop file
    QString exec;           // Exec line, unexpanded
    QString startupWMClass; // StartupWMClass, may be empty
    QStringList categories; // Categories
    QStringList mimeTypes;  // MimeType
    bool noDisplay = false; // NoDisplay=true or Hidden=true
    bool terminal = false;  // Terminal=true

    bool isTerminalEmulator() const { return categories.contains(QStringLiteral("TerminalEmulator")); }
};
