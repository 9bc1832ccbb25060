#pragma once
#include <QSettings>
#include <QString>

// The small settings of the program ("kestavon.appearance.mode",
// "kestavon.userManual.seenVersion", the "kestavon.analytics." keys, ...): one INI file,
// $XDG_CONFIG_HOME/Kestavon/Kestavon.conf, folder 0700 and file 0600. Keys are used
// exactly as they stand (dotted, never split into groups).
class UserDefaults
{
public:
    // The one settings object of the process, made on first use.
    static QSettings &standard();

    // The file behind standard(), from the environment at the time of the call.
    static QString standardFilePath();

    // Opens the settings file at path, creating its folder (0700) and the file (0600)
    // when missing, so that QSettings keeps those permissions on every write.
    static QSettings *open(const QString &path, QObject *parent = nullptr);
};
