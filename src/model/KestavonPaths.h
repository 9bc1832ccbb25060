#pragma once
// The one folder that holds every file Kestavon keeps: $XDG_DATA_HOME/Kestavon. A
// folder left by an earlier release under another name is moved into place before the
// folder is first created. Holds no state: every call works the answer out again.
#include <QString>
#include <QStringList>

class KestavonPaths
{
public:
    // With an empty base the folder for application data comes from the environment
    // ($XDG_DATA_HOME when absolute, else ~/.local/share) on every call.
    explicit KestavonPaths(QString applicationSupportBase = {});

    static const QStringList &legacyFolderNames(); // "Quennet", "Lumbrisk"
    static QString productFolderName();            // "Kestavon"

    // The folder for application data. Stops the program when there is none.
    QString applicationSupportBase() const;
    // The data folder, created (0700) when missing, after adopting a legacy folder.
    QString applicationSupportDirectory() const;

    // Creates a folder and its missing parents with mode 0700. Returns errno or 0.
    static int makeFolder(const QString &path);
    // A base folder of the XDG rules: the variable when it holds an absolute path, else
    // defaultBelowHome under the home folder (a relative value is ignored, as the rules say).
    static QString xdgBaseDirectory(const char *variable, const QString &defaultBelowHome);
    // Takes the relative values out of the process's XDG variables (the folders, and the
    // entries of the folder lists), so that Qt, and every program started from here,
    // follow the same rule as xdgBaseDirectory. Called first thing in main().
    static void ignoreRelativeXdgVariables();

private:
    QString m_base;
};
