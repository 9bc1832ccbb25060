#pragma once
// Qt's file dialog keeps its own settings (the last folder, the sidebar) in
// $XDG_CONFIG_HOME/QtProject.conf, made with the umask's modes. Called before a dialog is
// made: the file and any folder missing on its way are made the owner's alone (0600,
// 0700) first, as every file this program writes; Qt keeps a file's mode when it writes
// it again. An existing file is left as it is.
#include <QString>

class FileDialogSettings
{
public:
    // The file's path: Qt's settings folder (the same folder as ours; see
    // KestavonPaths::ignoreRelativeXdgVariables).
    static QString path();
    static void prepare();
};
